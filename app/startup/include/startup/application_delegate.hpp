#pragma once

#include <memory>
#include <optional>
#include <string>

#include "analytics/facebook_library.hpp"
#include "clients/apps_flyer.hpp"
#include "concurrency/cancellable.hpp"
#include "concurrency/subject.hpp"
#include "concurrency/task.hpp"
#include "foundation/logger.hpp"
#include "sys/application.hpp"

namespace quimbel {

// Starts the program. When launching is about to finish it makes the notification-response
// handler the notification centre's delegate, files the Info dictionary, the JSON coders and
// the volume control in the registry, and starts the start-up task on the main actor. That
// task builds the analytics facade with one adapter per outside service whose credentials are
// all present (Firebase, Amplitude, AppMetrica, AppsFlyer, Facebook, TikTok), files it, waits
// for the first fetch of the remote configuration (keeping the shipped defaults when it
// fails), files the configuration, the wording gate and the reminder scheduler, and announces
// "appIsReady". Made with std::make_shared; used on the main thread.
class ApplicationDelegate final : public sys::ApplicationDelegate,
                                  public std::enable_shared_from_this<ApplicationDelegate> {
public:
    ApplicationDelegate();

    bool applicationWillFinishLaunching(sys::Application& application,
                                        const std::optional<sys::ApplicationOptions>& launchOptions) override;
    // Hands the URL to the Facebook adapter, now or once start-up has made it (never in a
    // preview run); always answers true.
    bool applicationOpenURL(sys::Application& application, const foundation::URL& url,
                            const sys::ApplicationOptions& options) override;

    // The installation's user id: cached, else "user_id" of the user defaults, else a new
    // UUID stored there at once.
    std::string loadUserID();
    // True when XCODE_RUNNING_FOR_PREVIEWS is "1" (a design-time preview run).
    static bool isRunningForPreviews();
    // Each time the app becomes active, through the AppsFlyer adapter: gives the client the
    // user id loaded in this run (if any), waits up to 60 s for the tracking answer, starts it.
    void launchAppsFlyerClient(clients::AppsFlyer& client);

    // The Facebook adapter, once start-up has made it.
    const concurrency::CurrentValueSubject<std::shared_ptr<common::FacebookLibrary>>& facebook() const {
        return facebook_;
    }
    // The start-up task (not started before launching).
    const concurrency::Task& startupTask() const { return startup_; }
    const foundation::Logger& log() const { return log_; }

private:
    foundation::Logger log_{"Quimbel", "ApplicationDelegate"};
    concurrency::CancellableSet cancellables_;
    concurrency::CurrentValueSubject<std::shared_ptr<common::FacebookLibrary>> facebook_{nullptr};
    std::optional<std::string> userID_;
    concurrency::Task startup_;
};

}  // namespace quimbel
