/*
 * Moves the app from the splash to onboarding or to the main screen. start() counts the launch and
 * waits on the main actor for the appIsReady notification; ready() then sends the launch event,
 * sets the volume and picks the next state from the stored onboarding flag. completeOnboarding()
 * stores that flag and moves to the main screen. The launch count and the flag live in the
 * standard user defaults, so they carry over from one launch to the next.
 */
#include "app/application_router.hpp"

#include "analytics/analytics.hpp"
#include "app/app_readiness.hpp"
#include "app/device_volume.hpp"
#include "app/notification_names.hpp"
#include "concurrency/main_actor.hpp"
#include "concurrency/notification_publisher.hpp"
#include "concurrency/transaction.hpp"
#include "events/event.hpp"
#include "foundation/notification_center.hpp"
#include "foundation/user_defaults.hpp"
#include "registry/registry.hpp"

namespace quimbel {

namespace {
constexpr const char* kLaunchCountKey = "app_launch_count";
constexpr const char* kOnboardingPresentedKey = "onboarding_presented";
}  // namespace

ApplicationRouter::ApplicationRouter() = default;

std::int64_t ApplicationRouter::launchCount() const {
    return foundation::UserDefaults::standard().integer(kLaunchCountKey);
}

bool ApplicationRouter::onboardingPresented() const {
    return foundation::UserDefaults::standard().boolean(kOnboardingPresentedKey);
}

void ApplicationRouter::start() {
    // Each call to start() adds one to the stored count, which ready() then sends with the launch
    // event.
    foundation::UserDefaults::standard().set(kLaunchCountKey, launchCount() + 1);

    // The subscription and the posted call hold the router weakly, so they do not keep it alive,
    // and ready() is skipped once the router is gone.
    std::weak_ptr<ApplicationRouter> weak = weak_from_this();
    auto readyOnMain = [weak] {
        if (auto router = weak.lock()) router->ready();
    };
    // The subscription is kept in cancellables_ and so lasts as long as the router.
    concurrency::notificationPublisher(foundation::NotificationCenter::defaultCenter(), NotificationName::appIsReady)
        .receiveOn(concurrency::MainActor::shared().executor())
        .sink([readyOnMain](const foundation::Notification&) { readyOnMain(); })
        .store(cancellables_);
    // The post may have come before this subscription; it is not sent again.
    if (AppReadiness::isAnnounced()) concurrency::MainActor::shared().post(readyOnMain);
}

void ApplicationRouter::ready() {
    common::AnalyticsParams params{{"count", launchCount()}};
    common::sharedRegistry().resolve<common::Analytics>()->send(Event("AppLaunched", std::move(params)));
    common::sharedRegistry().resolve<DeviceVolume>()->setVolume(1.0f);
    const ApplicationState next = onboardingPresented() ? ApplicationState::main : ApplicationState::onboarding;
    // The state changes inside an animation so that the root view's slide transition plays.
    concurrency::withAnimation([&] { state_ = next; });
}

void ApplicationRouter::completeOnboarding() {
    // The flag is stored before the change of state, so later launches go from readiness straight
    // to the main screen.
    foundation::UserDefaults::standard().set(kOnboardingPresentedKey, true);
    concurrency::withAnimation([&] { state_ = ApplicationState::main; });
}

}  // namespace quimbel
