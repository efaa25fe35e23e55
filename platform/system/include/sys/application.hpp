#pragma once

#include <any>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "foundation/url.hpp"

namespace sys {

// Names of the application lifecycle notifications, posted on the default notification
// center by the application object.
inline constexpr const char* kApplicationDidFinishLaunchingNotification = "ApplicationDidFinishLaunching";
inline constexpr const char* kApplicationDidBecomeActiveNotification = "ApplicationDidBecomeActive";
inline constexpr const char* kApplicationWillResignActiveNotification = "ApplicationWillResignActive";

// The options the application receives with its launch or with an opened URL, by key.
using ApplicationOptions = std::map<std::string, std::any>;

class Application;

// What the program does at the application's turning points; called on the main thread.
class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate() = default;
    virtual bool applicationWillFinishLaunching(Application& application,
                                                const std::optional<ApplicationOptions>& launchOptions) = 0;
    // A URL handed to the program; answers whether it was taken.
    virtual bool applicationOpenURL(Application& application, const foundation::URL& url,
                                    const ApplicationOptions& options) = 0;
};

// The running program as its lifecycle sees it: launching, becoming active (its window gains
// the focus, or a run without a window starts), resigning (the window loses the focus) and
// URLs handed to it on its command line. Used on the main thread; the notifications are posted
// there with the application as their object.
class Application {
public:
    explicit Application(std::shared_ptr<ApplicationDelegate> delegate);
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    const std::shared_ptr<ApplicationDelegate>& delegate() const { return delegate_; }

    // The delegate's will-finish-launching, then "ApplicationDidFinishLaunching"; answers the
    // delegate's answer.
    bool finishLaunching(std::optional<ApplicationOptions> launchOptions = std::nullopt);
    // Posts "ApplicationDidBecomeActive" unless already active.
    void becomeActive();
    // Posts "ApplicationWillResignActive" when active.
    void resignActive();
    bool isActive() const { return active_; }
    // Hands the URL to the delegate.
    bool open(const foundation::URL& url, const ApplicationOptions& options = {});

private:
    std::shared_ptr<ApplicationDelegate> delegate_;
    bool active_ = false;
};

}  // namespace sys
