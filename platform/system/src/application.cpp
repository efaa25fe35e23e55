/*
 * Forwards launching and opened URLs to the delegate and posts the lifecycle notifications on the
 * default center with the application as object. The active_ flag makes repeated becomeActive or
 * resignActive calls post nothing.
 */
#include "sys/application.hpp"

#include "foundation/notification_center.hpp"

namespace sys {

Application::Application(std::shared_ptr<ApplicationDelegate> delegate) : delegate_(std::move(delegate)) {}

bool Application::finishLaunching(std::optional<ApplicationOptions> launchOptions) {
    // Without a delegate, launching answers true.
    const bool answer = delegate_ ? delegate_->applicationWillFinishLaunching(*this, launchOptions) : true;
    // Posted after the delegate returns, even when it answered false.
    foundation::NotificationCenter::defaultCenter().post(kApplicationDidFinishLaunchingNotification, this);
    return answer;
}

void Application::becomeActive() {
    if (active_) return;
    active_ = true;
    foundation::NotificationCenter::defaultCenter().post(kApplicationDidBecomeActiveNotification, this);
}

void Application::resignActive() {
    if (!active_) return;
    // Posted before active_ is cleared, so observers still see isActive() true.
    foundation::NotificationCenter::defaultCenter().post(kApplicationWillResignActiveNotification, this);
    active_ = false;
}

bool Application::open(const foundation::URL& url, const ApplicationOptions& options) {
    // Without a delegate the URL counts as not taken.
    return delegate_ ? delegate_->applicationOpenURL(*this, url, options) : false;
}

}  // namespace sys
