#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "analytics/analytics_library.hpp"
#include "clients/amplitude.hpp"

namespace common {

// Delivers events to Amplitude: the name as the event type, the parameters as its properties.
class AmplitudeLibrary : public AbstractAnalyticsLibrary {
public:
    using Configure = std::function<void(clients::AmplitudeConfiguration&)>;

    // Creates the client for the key (a flush queue of 30 events, a flush every 30000 ms,
    // logging to the console), after `configure` has adjusted its configuration, and gives it
    // the user id (none when absent).
    AmplitudeLibrary(std::string apiKey, std::optional<std::string> userId, Configure configure = nullptr);

    void send(const AnalyticsEvent& event) override;

    const clients::Amplitude& amplitude() const { return *amplitude_; }

private:
    std::unique_ptr<clients::Amplitude> amplitude_;
};

}  // namespace common
