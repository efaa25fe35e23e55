#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "clients/event_parameters.hpp"

namespace clients {

enum class AmplitudeLogger { none, console };

struct AmplitudeConfiguration {
    explicit AmplitudeConfiguration(std::string apiKey) : apiKey(std::move(apiKey)) {}

    std::string apiKey;
    int flushQueueSize = 50;
    int flushIntervalMillis = 10'000;
    AmplitudeLogger logger = AmplitudeLogger::none;
};

struct AmplitudeEvent {
    std::string eventType;
    std::optional<EventParameters> eventProperties;
    bool operator==(const AmplitudeEvent&) const = default;
};

// The client of the Amplitude analytics service, one per adapter. It keeps what it was given
// and logs each call at debug level (category "Amplitude"), never the key or the user id.
// Safe to call from any thread.
class Amplitude {
public:
    explicit Amplitude(AmplitudeConfiguration configuration);
    ~Amplitude();
    Amplitude(const Amplitude&) = delete;
    Amplitude& operator=(const Amplitude&) = delete;

    void setUserId(std::optional<std::string> userId);
    void track(AmplitudeEvent event);

    const AmplitudeConfiguration& configuration() const;
    std::optional<std::string> userId() const;
    // The most recent tracked events, oldest first.
    std::vector<AmplitudeEvent> trackedEvents() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace clients
