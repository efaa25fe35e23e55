#pragma once

#include <optional>
#include <string>
#include <vector>

#include "clients/event_parameters.hpp"

namespace clients {

struct TikTokConfig {
    TikTokConfig(std::string accessToken, std::string appID, std::string tikTokAppID)
        : accessToken(std::move(accessToken)), appID(std::move(appID)), tikTokAppID(std::move(tikTokAppID)) {}

    std::string accessToken;
    std::string appID;
    std::string tikTokAppID;
    bool debugModeEnabled = false;
};

struct TikTokEvent {
    enum class Kind { base, viewContent };

    Kind kind = Kind::base;
    std::string name;
    EventParameters properties;
    std::optional<std::string> eventID;
    bool operator==(const TikTokEvent&) const = default;
};

// The process-wide TikTok for Business client. Events tracked before it is initialised are
// dropped. Logged at debug level (category "TikTok"), never the token or the ids. Safe from
// any thread.
class TikTokBusiness {
public:
    static void initialize(const TikTokConfig& config);
    static void trackEvent(TikTokEvent event);

    static std::optional<TikTokConfig> configuration();
    // The most recent tracked events, oldest first.
    static std::vector<TikTokEvent> trackedEvents();
    static void resetForTesting();
};

}  // namespace clients
