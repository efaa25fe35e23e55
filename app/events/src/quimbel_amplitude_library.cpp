/*
 * Lets an analytics event through only when its name exactly matches one of the four
 * introduction-page names, through a linear search over a fixed array; all settings and
 * translation events are refused.
 */
#include "events/quimbel_amplitude_library.hpp"

#include <algorithm>
#include <array>
#include <string_view>

namespace quimbel {

bool QuimbelAmplitudeLibrary::accepts(const common::AnalyticsEvent& event) const {
    static constexpr std::array<std::string_view, 4> introductionPages = {
        "OnboardingWelcomePresented",
        "OnboardingTranslatorPresented",
        "OnboardingEmojiPresented",
        "OnboardingRatingPresented",
    };
    return std::find(introductionPages.begin(), introductionPages.end(), event.analyticsName) != introductionPages.end();
}

}  // namespace quimbel
