#pragma once

#include <map>
#include <optional>
#include <string>
#include <variant>

#include "sys/permissions.hpp"
#include "zazizi/document.hpp"

namespace zazizi::onboarding {

// Answer texts by screen id.
using Answers = std::map<std::string, std::string>;

// Everything a run reports to its host.
struct Event {
    // A screen is shown.
    struct ScreenAppeared {
        Screen screen;
        bool operator==(const ScreenAppeared&) const = default;
    };
    // The user left a screen. The payload, when the screen has an answer, is {"answers": text}.
    struct ScreenFinished {
        Screen screen;
        std::optional<std::map<std::string, std::string>> payload;
        bool operator==(const ScreenFinished&) const = default;
    };
    // The notification prompt was answered.
    struct NotificationsRequestResolved {
        bool granted = false;
        bool operator==(const NotificationsRequestResolved&) const = default;
    };
    // The tracking status is known, after the prompt or without one.
    struct TrackingRequestResolved {
        sys::PermissionStatus status = sys::PermissionStatus::notDetermined;
        bool operator==(const TrackingRequestResolved&) const = default;
    };
    // The run went past its last screen, or to a screen that is not there; with every answer.
    struct Finished {
        Answers answers;
        bool operator==(const Finished&) const = default;
    };
    // A review of the app was requested.
    struct ReviewRequested {
        bool operator==(const ReviewRequested&) const = default;
    };
    // The notification prompt has returned its answer (sent just before the resolution).
    struct NotificationsPermissionRequested {
        bool operator==(const NotificationsPermissionRequested&) const = default;
    };
    // The tracking prompt is about to be shown.
    struct TrackingPermissionRequested {
        bool operator==(const TrackingPermissionRequested&) const = default;
    };

    std::variant<ScreenAppeared, ScreenFinished, NotificationsRequestResolved, TrackingRequestResolved, Finished,
                 ReviewRequested, NotificationsPermissionRequested, TrackingPermissionRequested>
        value;
    bool operator==(const Event&) const = default;
};

// A short text for logs and tests: "screenAppeared(welcome)", "screenFinished(age, answers: 3)",
// "trackingRequestResolved(denied)", "finished(age: 3, name: Tom)", "reviewRequested", …
std::string describe(const Event& event);

}  // namespace zazizi::onboarding
