/*
 * Checks the analytics Event type. Each factory must give the right analytics name and parameter
 * set, and directly built events keep the name, parameters and onboarding page they are given.
 * settingsOrigin must read back exactly the texts rawValue writes. Parameters are compared as
 * variants, so the kind of each value matters as much as the value.
 */
#include "events/event.hpp"

#include <stdexcept>

#include "foundation/error.hpp"

#include <gtest/gtest.h>

namespace {

using common::AnalyticsParams;
using media::CaptureDevicePosition;
using quimbel::Event;
using quimbel::SettingsOrigin;
using quimbel::TranslationMode;

TEST(EventTest, FactoriesBuildTheirNamesAndParameters) {
    // Of all these fields only the name reaches the event's parameters, as emoji_name.
    const auto emoji = quimbel::Emoji{.id = *foundation::UUID::parse("5214DD96-F347-452F-AAC2-B23C52134871"),
                                      .name = "Happy",
                                      .keywords = {},
                                      .icon = "happy",
                                      .audio = "meow_happy.wav",
                                      .translator = true,
                                      .sort = 10};
    struct Case {
        Event event;
        std::string name;
        AnalyticsParams params;
    };
    // The table fixes the raw texts. The pet mode is human-cat and the human mode cat-human, the
    // translator origin is translation_bar_button, and back is rear. A missing camera is off, and
    // both unspecified and the out-of-range position 7 read unknown. A foundation::Error gives its
    // message, the third constructor argument, as the reason, while a std::runtime_error gives its
    // what() text.
    const Case cases[] = {
        {Event::settingsPresented(SettingsOrigin::emojiBarButton), "SettingsPresented", {{"origin", "emoji_bar_button"}}},
        {Event::settingsHowToUsePressed(SettingsOrigin::translatorBarButton), "SettingsHowToUsePressed",
         {{"origin", "translation_bar_button"}}},
        {Event::settingsRateUsPressed(SettingsOrigin::emojiBarButton), "SettingsRateUsPressed", {{"origin", "emoji_bar_button"}}},
        {Event::settingsFeedbackPressed(SettingsOrigin::emojiBarButton), "SettingsFeedbackPressed",
         {{"origin", "emoji_bar_button"}}},
        {Event::settingsShareToFriendsPressed(SettingsOrigin::emojiBarButton), "SettingsShareToFriendsPressed",
         {{"origin", "emoji_bar_button"}}},
        {Event::settingsTermsPressed(SettingsOrigin::emojiBarButton), "SettingsTermsPressed", {{"origin", "emoji_bar_button"}}},
        {Event::settingsPrivacyPressed(SettingsOrigin::translatorBarButton), "SettingsPrivacyPressed",
         {{"origin", "translation_bar_button"}}},
        {Event::translationModeChanged(TranslationMode::pet), "TranslationModeChanged", {{"new_mode", "human-cat"}}},
        {Event::translationRecordingStarted(TranslationMode::human, std::nullopt), "TranslationRecordingStarted",
         {{"mode", "cat-human"}, {"camera", "off"}}},
        {Event::translationRecordingStarted(TranslationMode::pet, CaptureDevicePosition::back),
         "TranslationRecordingStarted", {{"mode", "human-cat"}, {"camera", "rear"}}},
        {Event::translationRecordingCompleted(TranslationMode::human, "hello cat", 3.25, CaptureDevicePosition::front),
         "TranslationRecordingCompleted",
         {{"mode", "cat-human"}, {"phrase", "hello cat"}, {"duration", 3.25}, {"camera", "front"}}},
        {Event::translationPlayPressed(TranslationMode::human, "", 0, std::nullopt), "TranslationPlayPressed",
         {{"mode", "cat-human"}, {"phrase", ""}, {"duration", 0.0}, {"camera", "off"}}},
        {Event::translationPausePressed(TranslationMode::pet, "meow", 1.5, CaptureDevicePosition::unspecified),
         "TranslationPausePressed", {{"mode", "human-cat"}, {"phrase", "meow"}, {"duration", 1.5}, {"camera", "unknown"}}},
        {Event::translationReplayPressed(TranslationMode::pet, "meow", 1.5, std::nullopt), "TranslationReplayPressed",
         {{"mode", "human-cat"}, {"phrase", "meow"}, {"duration", 1.5}, {"camera", "off"}}},
        {Event::translationBackPressed(TranslationMode::pet, "meow", 1.5, std::nullopt), "TranslationBackPressed",
         {{"mode", "human-cat"}, {"phrase", "meow"}, {"duration", 1.5}, {"camera", "off"}}},
        {Event::translationResultShared(TranslationMode::human, "hi", 2.0, CaptureDevicePosition::back),
         "TranslationResultShared", {{"mode", "cat-human"}, {"phrase", "hi"}, {"duration", 2.0}, {"camera", "rear"}}},
        {Event::translationRecordingFailed(TranslationMode::human, foundation::Error("Composer", 3, "Sorry, I could not make the video"),
                                           4.5, CaptureDevicePosition::front),
         "TranslationRecordingFailed",
         {{"mode", "cat-human"}, {"reason", "Sorry, I could not make the video"}, {"duration", 4.5}, {"camera", "front"}}},
        {Event::translationRecordingFailed(TranslationMode::pet, std::runtime_error("disk full"), 0.5, std::nullopt),
         "TranslationRecordingFailed", {{"mode", "human-cat"}, {"reason", "disk full"}, {"duration", 0.5}, {"camera", "off"}}},
        {Event::translationCameraModeChanged(CaptureDevicePosition::front), "TranslationCameraModeChanged",
         {{"new_camera_mode", "front"}}},
        {Event::translationCameraModeChanged(CaptureDevicePosition::unspecified), "TranslationCameraModeChanged",
         {{"new_camera_mode", "unknown"}}},
        {Event::translationCameraModeChanged(static_cast<CaptureDevicePosition>(7)), "TranslationCameraModeChanged",
         {{"new_camera_mode", "unknown"}}},
        {Event::emojiSelected(emoji), "EmojiSelected", {{"emoji_name", "Happy"}}},
    };
    // No factory sets a screen or an onboarding page, and every row must come with parameters.
    for (const auto& [event, name, params] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(event.analyticsName, name);
        ASSERT_TRUE(event.analyticsParams.has_value());
        EXPECT_EQ(*event.analyticsParams, params);  // the variant compares kinds too: 0.0 is a double
        EXPECT_FALSE(event.screen.has_value());
        EXPECT_FALSE(event.onboarding.has_value());
    }
}

TEST(EventTest, BuiltEventsKeepWhatTheyAreGiven) {
    // Construction from a name alone leaves the parameters and the screen empty.
    const Event plain("TranslationScreenPresented");
    EXPECT_FALSE(plain.analyticsParams.has_value());
    EXPECT_FALSE(plain.screen.has_value());

    // The fourth argument is the onboarding page, here step Rating at order 4. Passing it adds no
    // parameters.
    const Event page("OnboardingRatingPresented", std::nullopt, std::nullopt, Event::Onboarding{"Rating", 4});
    EXPECT_FALSE(page.analyticsParams.has_value());
    EXPECT_EQ(page.onboarding, (Event::Onboarding{"Rating", 4}));

    // An int64 value stays an int64 in the variant, so it compares equal only to the same kind.
    const Event launched("AppLaunched", AnalyticsParams{{"count", std::int64_t{3}}});
    EXPECT_EQ(launched.analyticsParams, (AnalyticsParams{{"count", std::int64_t{3}}}));
}

TEST(EventTest, SettingsOriginReadsExactlyItsTwoTexts) {
    EXPECT_EQ(quimbel::settingsOrigin("translation_bar_button"), SettingsOrigin::translatorBarButton);
    EXPECT_EQ(quimbel::settingsOrigin("emoji_bar_button"), SettingsOrigin::emojiBarButton);
    // Matching is exact: empty text, the translator spelling of the enum's name, a capital letter
    // or a trailing space all give nullopt.
    for (const char* other : {"", "translator_bar_button", "Emoji_bar_button", "emoji_bar_button "}) {
        EXPECT_EQ(quimbel::settingsOrigin(other), std::nullopt) << other;
    }
    for (auto origin : {SettingsOrigin::emojiBarButton, SettingsOrigin::translatorBarButton}) {
        // rawValue and settingsOrigin round-trip for both origins.
        EXPECT_EQ(quimbel::settingsOrigin(quimbel::rawValue(origin)), origin);
    }
}

}  // namespace
