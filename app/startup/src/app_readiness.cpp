/*
 * Remembers the readiness announcement in a process-wide atomic flag, next to posting it.
 */
#include "startup/app_readiness.hpp"

#include <atomic>

#include "app/notification_names.hpp"
#include "foundation/notification_center.hpp"

namespace quimbel {

namespace {
std::atomic<bool> announced{false};
}  // namespace

void AppReadiness::announce() {
    // Set before the post, so any observer woken by the post already reads isAnnounced as true.
    announced = true;
    foundation::NotificationCenter::defaultCenter().post(NotificationName::appIsReady);
}

bool AppReadiness::isAnnounced() { return announced; }

void AppReadiness::resetForTesting() { announced = false; }

}  // namespace quimbel
