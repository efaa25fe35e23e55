/*
 * Turns notification-center observation into a Publisher: each subscription adds an observer that
 * forwards notifications to the subscriber's receive, and its Cancellable removes that observer.
 */
#include "concurrency/notification_publisher.hpp"

#include <utility>

namespace concurrency {

Publisher<foundation::Notification> notificationPublisher(foundation::NotificationCenter& center, std::string name,
                                                          const void* object) {
    auto subscribe = [center = center.weakReference(), name = std::move(name),
                      object](Subscriber<foundation::Notification> subscriber) {
        auto receive = subscriber.receive;
        auto token = center.addObserver(
            name, object, [receive](const foundation::Notification& notification) { receive(notification); });
        // When addObserver yields no token, the subscriber gets an empty Cancellable and receives
        // nothing.
        if (!token) return Cancellable();
        return Cancellable([center, token = *token] { center.removeObserver(token); });
    };
    return Publisher<foundation::Notification>(std::move(subscribe));
}

}  // namespace concurrency
