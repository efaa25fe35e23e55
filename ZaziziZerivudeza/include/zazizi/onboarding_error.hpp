#pragma once

#include <string>

#include "foundation/error.hpp"

namespace zazizi {

// What keeps the onboarding module from working: the app is not set up as it needs
// (configuration, with a text that says what is missing), or no remote storage is configured.
class OnboardingError : public foundation::Error {
public:
    enum class Kind { configuration = 1, noRemote = 2 };

    static OnboardingError configuration(std::string missing);
    static OnboardingError noRemote();

    Kind kind() const { return kind_; }
    // The configuration error's text; empty for noRemote.
    const std::string& text() const { return text_; }

private:
    OnboardingError(Kind kind, std::string text, std::string description);
    Kind kind_;
    std::string text_;
};

}  // namespace zazizi
