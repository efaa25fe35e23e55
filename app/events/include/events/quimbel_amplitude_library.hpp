#pragma once

#include "analytics/amplitude_library.hpp"

namespace quimbel {

// The app's Amplitude adapter: passes on only the four introduction-page events.
class QuimbelAmplitudeLibrary final : public common::AmplitudeLibrary {
public:
    using AmplitudeLibrary::AmplitudeLibrary;

    // True exactly for "OnboardingWelcomePresented", "OnboardingTranslatorPresented",
    // "OnboardingEmojiPresented" and "OnboardingRatingPresented", letter case included.
    bool accepts(const common::AnalyticsEvent& event) const override;
};

}  // namespace quimbel
