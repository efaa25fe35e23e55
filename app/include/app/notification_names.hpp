#pragma once

namespace quimbel {

// The names of the app's own notifications on the default notification center.
struct NotificationName {
    // Posted by start-up once every service is registered; the router leaves the splash on it.
    static constexpr const char* appIsReady = "appIsReady";
    // Posted by the translation screens when a permission popup or a warning popup is dismissed.
    static constexpr const char* permissionWarningClosed = "permissionWarningClosed";
    static constexpr const char* translatorErrorClosed = "translatorErrorClosed";
};

}  // namespace quimbel
