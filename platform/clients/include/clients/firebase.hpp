#pragma once

#include <optional>
#include <string>
#include <vector>

#include "clients/event_parameters.hpp"

namespace clients {

struct FirebaseOptions {
    FirebaseOptions(std::string googleAppID, std::string gcmSenderID)
        : googleAppID(std::move(googleAppID)), gcmSenderID(std::move(gcmSenderID)) {}

    std::string googleAppID;
    std::string gcmSenderID;
    std::string apiKey;
    std::string bundleID;
    std::string projectID;
    std::string storageBucket;

    bool operator==(const FirebaseOptions&) const = default;
};

// The process-wide default Firebase app. Configuring it again replaces its options. Logged at
// debug level (category "Firebase"), never an option's value. Safe from any thread.
class FirebaseApp {
public:
    static void configure(const FirebaseOptions& options);
    static std::optional<FirebaseOptions> defaultAppOptions();
    static void resetForTesting();
};

struct FirebaseAnalyticsEvent {
    std::string name;
    std::optional<EventParameters> parameters;
    bool operator==(const FirebaseAnalyticsEvent&) const = default;
};

// Firebase Analytics on the default app; events logged before the app is configured are dropped.
class FirebaseAnalytics {
public:
    static void logEvent(const std::string& name, const std::optional<EventParameters>& parameters);
    // The most recent logged events, oldest first.
    static std::vector<FirebaseAnalyticsEvent> loggedEvents();
    static void resetForTesting();
};

}  // namespace clients
