#include "sys/tracking_authorization.hpp"

namespace sys {

PermissionStatus TrackingAuthorization::status() {
    return PermissionStore::shared().status(PermissionKind::tracking);
}

void TrackingAuthorization::request(Completion completion) {
    PermissionStore::shared().requestAccess(PermissionKind::tracking, [completion = std::move(completion)](bool granted) {
        // A refusal that was recorded reads as denied; one made without asking the user leaves
        // the kind undetermined.
        const PermissionStatus status = granted ? PermissionStatus::authorized : TrackingAuthorization::status();
        if (completion) completion(status);
    });
}

}  // namespace sys
