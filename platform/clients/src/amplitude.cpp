/*
 * Keeps an Amplitude client's configuration, its current user id and a bounded record of tracked
 * events, logging each call at debug level. The configuration is fixed at construction and read
 * without locking. The user id is guarded by the state's mutex, and the event record does its own
 * locking, so every member can be called from any thread.
 */
#include "clients/amplitude.hpp"

#include <mutex>

#include "foundation/logger.hpp"
#include "recent_calls.hpp"

namespace clients {

// Held through a unique pointer, so each client instance owns its own state and nothing is shared
// between instances.
struct Amplitude::State {
    explicit State(AmplitudeConfiguration configuration) : configuration(std::move(configuration)) {}

    const AmplitudeConfiguration configuration;
    const foundation::Logger log{"Platform", "Amplitude"};
    mutable std::mutex mutex;
    std::optional<std::string> userId;
    RecentCalls<AmplitudeEvent> events;
};

Amplitude::Amplitude(AmplitudeConfiguration configuration)
    : state_(std::make_unique<State>(std::move(configuration))) {
    state_->log.debug("Client created: flush queue size %d, flush interval %d ms, console logging %s",
                      state_->configuration.flushQueueSize, state_->configuration.flushIntervalMillis,
                      state_->configuration.logger == AmplitudeLogger::console ? "on" : "off");
}

Amplitude::~Amplitude() = default;

void Amplitude::setUserId(std::optional<std::string> userId) {
    state_->log.debug(userId ? "User id set" : "User id cleared");
    std::lock_guard lock(state_->mutex);
    state_->userId = std::move(userId);
}

// Nothing is dropped here: every event is recorded, and past 256 the oldest is discarded.
void Amplitude::track(AmplitudeEvent event) {
    state_->log.debug("Tracking %s", event.eventType);
    state_->events.add(std::move(event));
}

const AmplitudeConfiguration& Amplitude::configuration() const { return state_->configuration; }

std::optional<std::string> Amplitude::userId() const {
    std::lock_guard lock(state_->mutex);
    return state_->userId;
}

std::vector<AmplitudeEvent> Amplitude::trackedEvents() const { return state_->events.all(); }

}  // namespace clients
