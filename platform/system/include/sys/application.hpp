#pragma once

namespace sys {

// Names of the application lifecycle notifications, posted on the default notification
// center by the application object.
inline constexpr const char* kApplicationDidFinishLaunchingNotification = "ApplicationDidFinishLaunching";
inline constexpr const char* kApplicationDidBecomeActiveNotification = "ApplicationDidBecomeActive";
inline constexpr const char* kApplicationWillResignActiveNotification = "ApplicationWillResignActive";

}  // namespace sys
