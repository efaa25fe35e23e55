#pragma once

#include <functional>

#include "sys/permissions.hpp"

namespace sys {

// The tracking prompt, through the permission store's kind `tracking`: the user's earlier
// answer, QUIMBEL_PERMISSIONS, or the app's prompt answers it (see PermissionStore).
class TrackingAuthorization {
public:
    using Completion = std::function<void(PermissionStatus status)>;

    // The status the store holds for tracking now.
    static PermissionStatus status();
    // Asks for tracking authorisation and calls `completion` once, on a thread of the shared
    // pool, with the status the request leaves: authorized when granted; denied when refused
    // by an answer that counts (the prompt or QUIMBEL_PERMISSIONS); notDetermined when no
    // prompt could be shown or it closed without an answer, so the user was never asked.
    static void request(Completion completion);
};

}  // namespace sys
