/*
 * Builds the app's analytics events. Each named factory pairs a fixed event name with a parameter
 * map. Settings events share withOrigin, and the six translation-result events share result. Mode
 * and camera values are turned into text by modeText and cameraText before they are stored, and a
 * caught error becomes a "reason" text through reasonOf. The constructor only forwards its four
 * parts to the common analytics event base, and pageEvent in the introduction is what fills the
 * onboarding part.
 */
#include "events/event.hpp"

#include "foundation/error.hpp"

namespace quimbel {

namespace {

using common::AnalyticsParams;
using Camera = std::optional<media::CaptureDevicePosition>;

// Every settings event carries exactly one parameter, "origin": the raw text of the toolbar
// button, so emojiBarButton gives "emoji_bar_button".
Event withOrigin(std::string name, SettingsOrigin origin) {
    return Event(std::move(name), AnalyticsParams{{"origin", std::string(rawValue(origin))}});
}

// Shared by the completed, play, pause, replay, back and shared events, so all six carry the same
// four keys: mode, phrase, duration and camera.
Event result(std::string name, TranslationMode mode, std::string phrase, double duration, Camera camera) {
    return Event(std::move(name), AnalyticsParams{
                                      {"mode", modeText(mode)},
                                      {"phrase", std::move(phrase)},
                                      {"duration", duration},
                                      {"camera", cameraText(camera)},
                                  });
}

// A foundation::Error reports its localised description; any other exception falls back to what().
std::string reasonOf(const std::exception& error) {
    if (const auto* described = dynamic_cast<const foundation::Error*>(&error)) return described->localizedDescription();
    return error.what();
}

}  // namespace

// The analytics wording, separate from description(): human gives "cat-human" and pet gives
// "human-cat".
std::string modeText(TranslationMode mode) { return mode == TranslationMode::human ? "cat-human" : "human-cat"; }

// An absent camera is reported as "off"; a present position goes through newCameraText, so back
// gives "rear".
std::string cameraText(Camera camera) {
    if (!camera) return "off";
    return newCameraText(*camera);
}

// Any position other than back and front is reported as "unknown".
std::string newCameraText(media::CaptureDevicePosition position) {
    switch (position) {
        case media::CaptureDevicePosition::back: return "rear";
        case media::CaptureDevicePosition::front: return "front";
        default: return "unknown";
    }
}

Event::Event(std::string analyticsName, std::optional<common::AnalyticsParams> analyticsParams,
             std::optional<std::string> screen, std::optional<Onboarding> onboarding)
    : common::AnalyticsEvent{std::move(analyticsName), std::move(analyticsParams), std::move(screen),
                             std::move(onboarding)} {}

Event Event::settingsPresented(SettingsOrigin origin) { return withOrigin("SettingsPresented", origin); }
Event Event::settingsHowToUsePressed(SettingsOrigin origin) { return withOrigin("SettingsHowToUsePressed", origin); }
Event Event::settingsRateUsPressed(SettingsOrigin origin) { return withOrigin("SettingsRateUsPressed", origin); }
Event Event::settingsFeedbackPressed(SettingsOrigin origin) { return withOrigin("SettingsFeedbackPressed", origin); }
Event Event::settingsShareToFriendsPressed(SettingsOrigin origin) {
    return withOrigin("SettingsShareToFriendsPressed", origin);
}
Event Event::settingsTermsPressed(SettingsOrigin origin) { return withOrigin("SettingsTermsPressed", origin); }
Event Event::settingsPrivacyPressed(SettingsOrigin origin) { return withOrigin("SettingsPrivacyPressed", origin); }

// Uses the key "new_mode", not the "mode" key of the recording and result events.
Event Event::translationModeChanged(TranslationMode newMode) {
    return Event("TranslationModeChanged", AnalyticsParams{{"new_mode", modeText(newMode)}});
}

Event Event::translationRecordingStarted(TranslationMode mode, Camera camera) {
    return Event("TranslationRecordingStarted", AnalyticsParams{{"mode", modeText(mode)}, {"camera", cameraText(camera)}});
}

// The same keys as result, except that "phrase" is replaced by "reason", taken from reasonOf.
Event Event::translationRecordingFailed(TranslationMode mode, const std::exception& error, double duration,
                                        Camera camera) {
    return Event("TranslationRecordingFailed", AnalyticsParams{
                                                   {"mode", modeText(mode)},
                                                   {"reason", reasonOf(error)},
                                                   {"duration", duration},
                                                   {"camera", cameraText(camera)},
                                               });
}

Event Event::translationRecordingCompleted(TranslationMode mode, std::string phrase, double duration, Camera camera) {
    return result("TranslationRecordingCompleted", mode, std::move(phrase), duration, camera);
}
Event Event::translationPlayPressed(TranslationMode mode, std::string phrase, double duration, Camera camera) {
    return result("TranslationPlayPressed", mode, std::move(phrase), duration, camera);
}
Event Event::translationPausePressed(TranslationMode mode, std::string phrase, double duration, Camera camera) {
    return result("TranslationPausePressed", mode, std::move(phrase), duration, camera);
}
Event Event::translationReplayPressed(TranslationMode mode, std::string phrase, double duration, Camera camera) {
    return result("TranslationReplayPressed", mode, std::move(phrase), duration, camera);
}
Event Event::translationBackPressed(TranslationMode mode, std::string phrase, double duration, Camera camera) {
    return result("TranslationBackPressed", mode, std::move(phrase), duration, camera);
}
Event Event::translationResultShared(TranslationMode mode, std::string phrase, double duration, Camera camera) {
    return result("TranslationResultShared", mode, std::move(phrase), duration, camera);
}

// Takes a position rather than an optional, so "off" never appears in this event.
Event Event::translationCameraModeChanged(media::CaptureDevicePosition position) {
    return Event("TranslationCameraModeChanged", AnalyticsParams{{"new_camera_mode", newCameraText(position)}});
}

Event Event::emojiSelected(const Emoji& emoji) {
    return Event("EmojiSelected", AnalyticsParams{{"emoji_name", emoji.name}});
}

}  // namespace quimbel
