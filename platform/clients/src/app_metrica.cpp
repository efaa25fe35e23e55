/*
 * Holds the process-wide AppMetrica activation and the events reported after it, logging each call
 * at debug level. Reporting checks for a configuration under the mutex and drops the event when
 * none is set. Accepted events go to a bounded record with its own lock, which resetForTesting
 * empties along with the configuration.
 */
#include "clients/app_metrica.hpp"

#include <mutex>

#include "foundation/logger.hpp"
#include "recent_calls.hpp"

namespace clients {

namespace {

struct State {
    const foundation::Logger log{"Platform", "AppMetrica"};
    std::mutex mutex;
    std::optional<AppMetricaConfiguration> configuration;
    RecentCalls<AppMetricaEvent> events;
};

State& state() {
    // Allocated once and never destroyed, so calls made while the program exits still find it.
    static State* const shared = new State();
    return *shared;
}

}  // namespace

void AppMetrica::activate(const AppMetricaConfiguration& configuration) {
    state().log.debug("Activated");
    std::lock_guard lock(state().mutex);
    state().configuration = configuration;
}

void AppMetrica::reportEvent(const std::string& name, const std::optional<EventParameters>& parameters) {
    {
        std::lock_guard lock(state().mutex);
        if (!state().configuration) {
            state().log.debug("Dropping %s: not activated", name);
            return;
        }
    }
    state().log.debug("Reporting %s", name);
    state().events.add({name, parameters});
}

std::optional<AppMetricaConfiguration> AppMetrica::activeConfiguration() {
    std::lock_guard lock(state().mutex);
    return state().configuration;
}

std::vector<AppMetricaEvent> AppMetrica::reportedEvents() { return state().events.all(); }

void AppMetrica::resetForTesting() {
    {
        std::lock_guard lock(state().mutex);
        state().configuration.reset();
    }
    state().events.clear();
}

}  // namespace clients
