/*
 * Drives one onboarding run over the screens not marked disabled, reporting each step as an event
 * through send. Screens whose action is tracking or notifications hold the user back the first
 * time: the request spawns a coroutine on the main actor and returns false, and the coroutine
 * later sets a flag in user defaults, so a later attempt to finish the screen passes. Rating
 * screens trigger the review action when they appear.
 */
#include "zazizi/onboarding.hpp"

#include <algorithm>
#include <exception>

#include "concurrency/main_actor.hpp"
#include "concurrency/task.hpp"
#include "foundation/user_defaults.hpp"
#include "sys/user_notifications.hpp"

namespace zazizi {

namespace {

Onboarding::Container enabledScreens(const Onboarding::Container& container) {
    // Sections are kept whole; only screens are filtered, in their original order.
    Onboarding::Container run{container.sections, {}};
    std::copy_if(container.screens.begin(), container.screens.end(), std::back_inserter(run.screens),
                 [](const Onboarding::Screen& screen) { return !screen.disabled; });
    return run;
}

}  // namespace

Onboarding::Onboarding(const Container& container) : container_(*this, enabledScreens(container)) {}

void Onboarding::screenAppeared(std::size_t index) {
    const auto& screens = container_->screens;
    if (index >= screens.size()) return;
    const Screen screen = screens[index];
    send(Event{Event::ScreenAppeared{screen}});
    if (screen.action == Action::rating) requestReview();
}

bool Onboarding::screenFinished(const Screen& screen) {
    // A false result keeps the user on the screen while the prompt runs; no ScreenFinished is sent
    // for this attempt.
    if (screen.action == Action::tracking && !requestTracking()) return false;
    if (screen.action == Action::notifications && !requestNotifications()) return false;
    std::optional<std::map<std::string, std::string>> payload;
    // A stored answer for the screen id goes into the payload under the key "answers"; otherwise
    // the payload stays empty.
    if (auto answer = answers_.find(screen.id); answer != answers_.end()) payload = std::map<std::string, std::string>{{"answers", answer->second}};
    send(Event{Event::ScreenFinished{screen, std::move(payload)}});
    return true;
}

bool Onboarding::requestTracking() {
    if (foundation::UserDefaults::standard().boolean(trackingRequestedKey)) return true;
    // shared_from_this keeps the run alive until the coroutine ends, so the run must be owned by a
    // shared_ptr.
    concurrency::spawn(concurrency::MainActor::shared().executor(), resolveTracking(shared_from_this()));
    return false;
}

bool Onboarding::requestNotifications() {
    if (foundation::UserDefaults::standard().boolean(notificationsRequestedKey)) return true;
    concurrency::spawn(concurrency::MainActor::shared().executor(), resolveNotifications(shared_from_this()));
    return false;
}

bool Onboarding::requestReview() {
    if (!reviewAction_) return true;
    reviewAction_();
    send(Event{Event::ReviewRequested{}});
    return true;
}

asio::awaitable<bool> Onboarding::authorizeNotifications() {
    auto request = sys::UserNotificationCenter::current().requestAuthorization(
        sys::NotificationAuthorizationOptions{.alert = true, .sound = true, .badge = true});
    co_return co_await std::move(request);
}

asio::awaitable<void> Onboarding::resolveTracking(std::shared_ptr<Onboarding> run) {
    auto& permissions = sys::PermissionStore::shared();
    sys::PermissionStatus status = permissions.status(sys::PermissionKind::tracking);
    if (status == sys::PermissionStatus::notDetermined) {
        run->send(Event{Event::TrackingPermissionRequested{}});
        auto request = permissions.requestAccess(sys::PermissionKind::tracking);
        co_await std::move(request);
        // Still undetermined when nobody could be asked (no prompt to show it in).
        status = sys::PermissionStore::shared().status(sys::PermissionKind::tracking);
    }
    // Set whatever the outcome, so a declined or unanswered prompt still lets the screen be left
    // next time.
    foundation::UserDefaults::standard().set(trackingRequestedKey, true);
    run->send(Event{Event::TrackingRequestResolved{status}});
}

asio::awaitable<void> Onboarding::resolveNotifications(std::shared_ptr<Onboarding> run) {
    bool granted = false;
    try {
        auto authorization = run->authorizeNotifications();
        granted = co_await std::move(authorization);
    } catch (const std::exception&) {
        co_return;  // reported to nobody; the next attempt to leave the screen asks again
    }
    // Both events are sent only after authorization returns, so NotificationsPermissionRequested
    // comes after the prompt, not before it.
    run->send(Event{Event::NotificationsPermissionRequested{}});
    // A granted permission registers for no push messages: the desktop has no remote notifications.
    run->send(Event{Event::NotificationsRequestResolved{granted}});
    // Set after the events; an exception above returns early and leaves the flag unset.
    foundation::UserDefaults::standard().set(notificationsRequestedKey, true);
}

}  // namespace zazizi
