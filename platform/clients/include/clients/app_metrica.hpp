#pragma once

#include <optional>
#include <string>
#include <vector>

#include "clients/event_parameters.hpp"

namespace clients {

struct AppMetricaConfiguration {
    explicit AppMetricaConfiguration(std::string apiKey) : apiKey(std::move(apiKey)) {}

    std::string apiKey;
    bool sessionTracking = true;
};

struct AppMetricaEvent {
    std::string name;
    std::optional<EventParameters> parameters;
    bool operator==(const AppMetricaEvent&) const = default;
};

// The process-wide client of the AppMetrica analytics service. Events reported before it is
// activated are dropped. Each call is logged at debug level (category "AppMetrica"), never the
// key. Safe to call from any thread.
class AppMetrica {
public:
    static void activate(const AppMetricaConfiguration& configuration);
    static void reportEvent(const std::string& name, const std::optional<EventParameters>& parameters);

    static std::optional<AppMetricaConfiguration> activeConfiguration();
    // The most recent reported events, oldest first.
    static std::vector<AppMetricaEvent> reportedEvents();
    static void resetForTesting();
};

}  // namespace clients
