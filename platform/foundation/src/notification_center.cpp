/*
 * Delivers named notifications to handlers, either at once on the posting thread or queued on an
 * asio executor. State keeps the registrations under a mutex. post copies out the matching ones
 * and then calls or queues each handler without holding the lock. Removal marks a registration
 * inactive as well as erasing it, so copies already taken or queued skip the handler.
 * WeakReference holds the state weakly and declines to register once the center is gone.
 */
#include "foundation/notification_center.hpp"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>
#include <vector>

#include <asio/post.hpp>

namespace foundation {

namespace {

// One observer. `active` turns false on removal, so deliveries already taken from the list or
// queued on an executor are dropped from then on.
struct Registration {
    ObserverToken token;
    std::string name;
    const void* object;
    std::optional<asio::any_io_executor> executor;
    NotificationCenter::Handler handler;
    std::atomic<bool> active{true};

    bool matches(const Notification& notification) const {
        // A registration with a null object matches the named notification from any object;
        // otherwise the pointers must be equal.
        return name == notification.name && (object == nullptr || object == notification.object);
    }
    void deliver(const Notification& notification) const {
        if (active.load()) handler(notification);
    }
};

}  // namespace

struct NotificationCenter::State {
    std::mutex mutex;
    std::uint64_t nextToken = 1;
    std::vector<std::shared_ptr<Registration>> observers;

    ObserverToken add(std::string name, const void* object, std::optional<asio::any_io_executor> executor,
                      Handler handler) {
        auto registration = std::make_shared<Registration>();
        registration->name = std::move(name);
        registration->object = object;
        registration->executor = std::move(executor);
        registration->handler = std::move(handler);
        std::lock_guard lock(mutex);
        // Tokens are numbered from 1 under the lock, so each registration in this center gets a
        // distinct token even when several threads add observers at once.
        registration->token = ObserverToken{nextToken++};
        observers.push_back(registration);
        return registration->token;
    }

    void remove(ObserverToken token) {
        std::lock_guard lock(mutex);
        auto found = std::find_if(observers.begin(), observers.end(),
                                  [&](const auto& registration) { return registration->token == token; });
        // An unknown or already removed token is ignored.
        if (found == observers.end()) return;
        (*found)->active = false;
        observers.erase(found);
    }

    std::vector<std::shared_ptr<Registration>> matching(const Notification& notification) {
        std::lock_guard lock(mutex);
        std::vector<std::shared_ptr<Registration>> found;
        for (const auto& registration : observers) {
            if (registration->matches(notification)) found.push_back(registration);
        }
        return found;
    }
};

NotificationCenter::NotificationCenter() : state_(std::make_shared<State>()) {}

NotificationCenter::~NotificationCenter() = default;

NotificationCenter& NotificationCenter::defaultCenter() {
    // Never destroyed: other threads may still use it while the process exits.
    static NotificationCenter& center = *new NotificationCenter();
    return center;
}

ObserverToken NotificationCenter::addObserver(std::string name, const void* object, Handler handler) {
    return state_->add(std::move(name), object, std::nullopt, std::move(handler));
}

ObserverToken NotificationCenter::addObserver(std::string name, const void* object, asio::any_io_executor executor,
                                              Handler handler) {
    return state_->add(std::move(name), object, std::move(executor), std::move(handler));
}

void NotificationCenter::removeObserver(ObserverToken token) { state_->remove(token); }

void NotificationCenter::post(Notification notification) {
    // Handlers run outside the lock: they may observe, remove or post themselves.
    auto observers = state_->matching(notification);
    if (observers.empty()) return;
    // One copy of the notification is shared by every delivery, including those that run later on
    // executors.
    auto shared = std::make_shared<const Notification>(std::move(notification));
    for (const auto& registration : observers) {
        if (registration->executor) {
            // The task captures both the registration and the notification by shared_ptr, so both
            // outlive this call and any removal of the observer.
            asio::post(*registration->executor, [registration, shared] { registration->deliver(*shared); });
        } else {
            // Handlers without an executor run synchronously, in the order they were registered.
            registration->deliver(*shared);
        }
    }
}

void NotificationCenter::post(std::string name, const void* object, UserInfo userInfo) {
    post(Notification{std::move(name), object, std::move(userInfo)});
}

// The reference points at the same state without keeping it alive.
NotificationCenter::WeakReference NotificationCenter::weakReference() const { return WeakReference(state_); }

std::optional<ObserverToken> NotificationCenter::WeakReference::addObserver(std::string name, const void* object,
                                                                            Handler handler) const {
    auto state = state_.lock();
    // Once the center's state is gone, no observer is added and nothing is returned.
    if (!state) return std::nullopt;
    return state->add(std::move(name), object, std::nullopt, std::move(handler));
}

void NotificationCenter::WeakReference::removeObserver(ObserverToken token) const {
    if (auto state = state_.lock()) state->remove(token);
}

}  // namespace foundation
