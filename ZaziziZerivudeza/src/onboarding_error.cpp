/*
 * Builds onboarding errors with a fixed domain, the kind as numeric code and a readable
 * description; configuration keeps the missing item's text and quotes it in the description.
 */
#include "zazizi/onboarding_error.hpp"

namespace zazizi {

OnboardingError::OnboardingError(Kind kind, std::string text, std::string description)
    : foundation::Error("ZaziziZerivudeza.OnboardingError", static_cast<int>(kind), std::move(description)),
      kind_(kind),
      text_(std::move(text)) {}

OnboardingError OnboardingError::configuration(std::string missing) {
    std::string description = "configuration(\"" + missing + "\")";
    return OnboardingError(Kind::configuration, std::move(missing), std::move(description));
}

OnboardingError OnboardingError::noRemote() { return OnboardingError(Kind::noRemote, "", "noRemote"); }

}  // namespace zazizi
