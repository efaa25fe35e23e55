#pragma once

namespace quimbel {

// Start-up's announcement that every service is registered. A notification is not kept, and
// the splash may start listening only after start-up has posted it, so the announcement is
// also remembered for the rest of the process. Used on the main thread.
class AppReadiness {
public:
    // Remembers the readiness, then posts "appIsReady" with no object.
    static void announce();
    static bool isAnnounced();
    static void resetForTesting();
};

}  // namespace quimbel
