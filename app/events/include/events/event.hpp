#pragma once

#include <exception>
#include <optional>
#include <string>

#include "analytics/analytics_event.hpp"
#include "emoji/emoji.hpp"
#include "events/settings_origin.hpp"
#include "events/translation_mode.hpp"
#include "media/capture_device.hpp"

namespace quimbel {

// The parameter texts of the translation events.
// "cat-human" for human, "human-cat" for pet.
std::string modeText(TranslationMode mode);
// "off" without a camera, "rear" for the back camera, "front" for the front one, "unknown" otherwise.
std::string cameraText(std::optional<media::CaptureDevicePosition> camera);
// "rear", "front" or "unknown".
std::string newCameraText(media::CaptureDevicePosition position);

// The app's analytics event. Events with a name alone are built directly
// (Event("TranslationScreenPresented")); those whose parameters need a mapping come from the
// factories below. Events without parameters have no parameter map at all.
struct Event : common::AnalyticsEvent {
    explicit Event(std::string analyticsName, std::optional<common::AnalyticsParams> analyticsParams = std::nullopt,
                   std::optional<std::string> screen = std::nullopt, std::optional<Onboarding> onboarding = std::nullopt);

    // "Settings…" events: "origin" is the origin's text.
    static Event settingsPresented(SettingsOrigin origin);
    static Event settingsHowToUsePressed(SettingsOrigin origin);
    static Event settingsRateUsPressed(SettingsOrigin origin);
    static Event settingsFeedbackPressed(SettingsOrigin origin);
    static Event settingsShareToFriendsPressed(SettingsOrigin origin);
    static Event settingsTermsPressed(SettingsOrigin origin);
    static Event settingsPrivacyPressed(SettingsOrigin origin);

    // "TranslationModeChanged" with "new_mode".
    static Event translationModeChanged(TranslationMode newMode);
    // "TranslationRecordingStarted" with "mode" and "camera".
    static Event translationRecordingStarted(TranslationMode mode, std::optional<media::CaptureDevicePosition> camera);
    // "TranslationRecordingFailed" with "mode", "reason" (the error's description for people),
    // "duration" (seconds) and "camera".
    static Event translationRecordingFailed(TranslationMode mode, const std::exception& error, double duration,
                                            std::optional<media::CaptureDevicePosition> camera);
    // The result events, each with "mode", "phrase", "duration" (seconds) and "camera".
    static Event translationRecordingCompleted(TranslationMode mode, std::string phrase, double duration,
                                               std::optional<media::CaptureDevicePosition> camera);
    static Event translationPlayPressed(TranslationMode mode, std::string phrase, double duration,
                                        std::optional<media::CaptureDevicePosition> camera);
    static Event translationPausePressed(TranslationMode mode, std::string phrase, double duration,
                                         std::optional<media::CaptureDevicePosition> camera);
    static Event translationReplayPressed(TranslationMode mode, std::string phrase, double duration,
                                          std::optional<media::CaptureDevicePosition> camera);
    static Event translationBackPressed(TranslationMode mode, std::string phrase, double duration,
                                        std::optional<media::CaptureDevicePosition> camera);
    static Event translationResultShared(TranslationMode mode, std::string phrase, double duration,
                                         std::optional<media::CaptureDevicePosition> camera);
    // "TranslationCameraModeChanged" with "new_camera_mode".
    static Event translationCameraModeChanged(media::CaptureDevicePosition position);
    // "EmojiSelected" with "emoji_name".
    static Event emojiSelected(const Emoji& emoji);
};

}  // namespace quimbel
