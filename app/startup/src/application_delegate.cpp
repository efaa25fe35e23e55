/*
 * Wires the launch: it files the services that start-up needs, then spawns the start-up coroutine
 * on the main actor, which fills facebook_ once the Facebook adapter exists. A URL open subscribes
 * to facebook_ and is handled when a non-null adapter is there. The user id that loadUserID caches
 * during start-up is the one the AppsFlyer hook later hands to its client.
 */
#include "startup/application_delegate.hpp"

#include <chrono>

#include "app/device_volume.hpp"
#include "concurrency/main_actor.hpp"
#include "foundation/bundle.hpp"
#include "foundation/process_info.hpp"
#include "foundation/user_defaults.hpp"
#include "foundation/uuid.hpp"
#include "registry/registry.hpp"
#include "reminders/notification_response_handler.hpp"
#include "startup/json_coding.hpp"
#include "startup_sequence.hpp"
#include "sys/user_notifications.hpp"

namespace quimbel {

namespace {
constexpr const char* kUserIDKey = "user_id";
constexpr auto kTrackingAuthorizationTimeout = std::chrono::seconds(60);
}  // namespace

ApplicationDelegate::ApplicationDelegate() = default;

bool ApplicationDelegate::applicationWillFinishLaunching(sys::Application&,
                                                         const std::optional<sys::ApplicationOptions>& launchOptions) {
    sys::UserNotificationCenter::current().setDelegate(NotificationResponseHandler::shared());

    auto& registry = common::sharedRegistry();
    // The Info dictionary must be in the registry before the start-up task runs, because
    // makeAnalytics resolves it to read every credential.
    registry.registerService<foundation::PropertyListDictionary>(foundation::Bundle::main().infoDictionary());
    registry.registerService<JSONEncoder>(JSONEncoder{});
    registry.registerService<JSONDecoder>(JSONDecoder{});
    registry.registerService<DeviceVolume>(std::make_shared<VolumeControl>());

    // shared_from_this needs the delegate to be owned by a std::shared_ptr already; the coroutine
    // keeps that strong reference until it ends.
    startup_ = concurrency::spawn(concurrency::MainActor::shared().executor(),
                                  runStartupSequence(shared_from_this(), launchOptions));
    return true;
}

bool ApplicationDelegate::applicationOpenURL(sys::Application&, const foundation::URL& url,
                                             const sys::ApplicationOptions& options) {
    if (isRunningForPreviews()) return true;
    // The subject holds its current value, so a URL opened after start-up is handled at once, and
    // an earlier one waits for the adapter; the null initial value is filtered out.
    facebook_.publisher()
        .compactMap([](const std::shared_ptr<common::FacebookLibrary>& adapter)
                        -> std::optional<std::shared_ptr<common::FacebookLibrary>> {
            if (!adapter) return std::nullopt;
            return adapter;
        })
        .sink([url, options](const std::shared_ptr<common::FacebookLibrary>& adapter) {
            adapter->applicationOpen(url, options);
        })
        .store(cancellables_);
    return true;
}

std::string ApplicationDelegate::loadUserID() {
    if (userID_) return *userID_;
    auto& defaults = foundation::UserDefaults::standard();
    if (auto stored = defaults.string(kUserIDKey)) {
        userID_ = *stored;
    } else {
        userID_ = foundation::UUID().uuidString();
        defaults.set(kUserIDKey, *userID_);
    }
    return *userID_;
}

bool ApplicationDelegate::isRunningForPreviews() {
    return foundation::ProcessInfo::environment("XCODE_RUNNING_FOR_PREVIEWS") == "1";
}

void ApplicationDelegate::launchAppsFlyerClient(clients::AppsFlyer& client) {
    // userID_ stays empty unless loadUserID ran in this process, which happens when start-up
    // creates the Amplitude adapter.
    client.setCustomerUserID(userID_);
    client.waitForTrackingAuthorization(kTrackingAuthorizationTimeout);
    client.start([log = log_](const clients::ConversionData&, std::exception_ptr error) {
        if (error) {
            log.error("Error starting AppsFlyer: %@", error);
        } else {
            log.debug("AppsFlyer started");
        }
    });
}

}  // namespace quimbel
