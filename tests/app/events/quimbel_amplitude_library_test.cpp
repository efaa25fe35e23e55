/*
 * Checks that QuimbelAmplitudeLibrary lets through only the four onboarding page events, by exact
 * and case-sensitive name. An event it accepts is tracked by its inner Amplitude client under the
 * event's analytics name.
 */
#include "events/quimbel_amplitude_library.hpp"

#include <gtest/gtest.h>

#include "events/event.hpp"

namespace {

TEST(QuimbelAmplitudeLibraryTest, PassesOnlyTheIntroductionPageEvents) {
    // Built with no user id.
    quimbel::QuimbelAmplitudeLibrary amplitude("key", std::nullopt);
    const std::pair<const char*, bool> names[] = {
        {"OnboardingWelcomePresented", true},
        {"OnboardingTranslatorPresented", true},
        {"OnboardingEmojiPresented", true},
        {"OnboardingRatingPresented", true},
        {"AppLaunched", false},
        {"onboardingRatingPresented", false},
        {"OnboardingRatingPresented ", false},
        {"OnboardingRating", false},
        {"", false},
    };
    for (const auto& [name, accepted] : names) {
        // accepts decides by name alone: these events carry no onboarding data and are still
        // accepted.
        EXPECT_EQ(amplitude.accepts(quimbel::Event(name)), accepted) << name;
    }
    // What it accepts it tracks like the plain Amplitude adapter.
    amplitude.send(quimbel::Event("OnboardingRatingPresented", std::nullopt, std::nullopt,
                                  quimbel::Event::Onboarding{"Rating", 4}));
    ASSERT_EQ(amplitude.amplitude().trackedEvents().size(), 1u);
    EXPECT_EQ(amplitude.amplitude().trackedEvents()[0].eventType, "OnboardingRatingPresented");
}

}  // namespace
