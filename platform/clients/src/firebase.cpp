/*
 * Holds the default Firebase app's options and the analytics events logged once it is configured,
 * in one process-wide state that FirebaseApp and FirebaseAnalytics share. logEvent checks for
 * options under the mutex and drops events when there are none. Accepted events go to a bounded
 * record with its own lock.
 */
#include "clients/firebase.hpp"

#include <mutex>

#include "foundation/logger.hpp"
#include "recent_calls.hpp"

namespace clients {

namespace {

struct State {
    const foundation::Logger log{"Platform", "Firebase"};
    std::mutex mutex;
    std::optional<FirebaseOptions> options;
    RecentCalls<FirebaseAnalyticsEvent> events;
};

State& state() {
    static State* const shared = new State();
    return *shared;
}

}  // namespace

void FirebaseApp::configure(const FirebaseOptions& options) {
    bool again;
    {
        std::lock_guard lock(state().mutex);
        // Read and replaced in one locked step, so the log says "again" exactly when options were
        // already set.
        again = state().options.has_value();
        state().options = options;
    }
    state().log.debug(again ? "Default app configured again" : "Default app configured");
}

std::optional<FirebaseOptions> FirebaseApp::defaultAppOptions() {
    std::lock_guard lock(state().mutex);
    return state().options;
}

// Clears only the options; logged events stay until FirebaseAnalytics::resetForTesting.
void FirebaseApp::resetForTesting() {
    std::lock_guard lock(state().mutex);
    state().options.reset();
}

void FirebaseAnalytics::logEvent(const std::string& name, const std::optional<EventParameters>& parameters) {
    {
        std::lock_guard lock(state().mutex);
        if (!state().options) {
            state().log.debug("Dropping %s: the default app is not configured", name);
            return;
        }
    }
    state().log.debug("Logging %s", name);
    state().events.add({name, parameters});
}

std::vector<FirebaseAnalyticsEvent> FirebaseAnalytics::loggedEvents() { return state().events.all(); }

void FirebaseAnalytics::resetForTesting() { state().events.clear(); }

}  // namespace clients
