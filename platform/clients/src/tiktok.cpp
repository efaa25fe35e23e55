/*
 * Records TikTok business events in one process-wide state. initialize stores the configuration,
 * and trackEvent keeps events only once a configuration exists. configuration and trackedEvents
 * read the state back, and resetForTesting clears both the configuration and the events. The mutex
 * guards only the configuration; events are added and read outside it.
 */
#include "clients/tiktok.hpp"

#include <mutex>

#include "foundation/logger.hpp"
#include "recent_calls.hpp"

namespace clients {

namespace {

struct State {
    const foundation::Logger log{"Platform", "TikTok"};
    std::mutex mutex;
    std::optional<TikTokConfig> config;
    RecentCalls<TikTokEvent> events;
};

State& state() {
    // Allocated on first use and never destroyed.
    static State* const shared = new State();
    return *shared;
}

}  // namespace

void TikTokBusiness::initialize(const TikTokConfig& config) {
    state().log.debug("Initialised, debug mode %s", config.debugModeEnabled ? "on" : "off");
    std::lock_guard lock(state().mutex);
    state().config = config;
}

void TikTokBusiness::trackEvent(TikTokEvent event) {
    {
        std::lock_guard lock(state().mutex);
        // The lock covers only this check. The event is logged and added after the lock is
        // released.
        if (!state().config) {
            state().log.debug("Dropping %s: not initialised", event.name);
            return;
        }
    }
    state().log.debug(event.kind == TikTokEvent::Kind::viewContent ? "Tracking the view of %s" : "Tracking %s",
                      event.name);
    state().events.add(std::move(event));
}

std::optional<TikTokConfig> TikTokBusiness::configuration() {
    std::lock_guard lock(state().mutex);
    return state().config;
}

std::vector<TikTokEvent> TikTokBusiness::trackedEvents() { return state().events.all(); }

void TikTokBusiness::resetForTesting() {
    {
        std::lock_guard lock(state().mutex);
        state().config.reset();
    }
    state().events.clear();
}

}  // namespace clients
