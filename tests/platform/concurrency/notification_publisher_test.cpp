#include "concurrency/notification_publisher.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using concurrency::notificationPublisher;
using foundation::Notification;
using foundation::NotificationCenter;

TEST(NotificationPublisher, DeliversUntilCancelledAndOutlivesTheCenter) {
    std::vector<std::string> received;
    concurrency::Cancellable subscription;
    concurrency::Publisher<Notification> madeBeforeTheCenterWent;
    {
        NotificationCenter center;
        int sender = 0;
        subscription = notificationPublisher(center, "translatorErrorClosed", &sender).sink([&](const Notification& n) {
            received.push_back(n.name);
        });
        center.post("translatorErrorClosed", &sender);
        center.post("translatorErrorClosed");  // another sender
        subscription.cancel();
        center.post("translatorErrorClosed", &sender);

        subscription = notificationPublisher(center, "translatorErrorClosed").sink([&](const Notification&) {});
        madeBeforeTheCenterWent = notificationPublisher(center, "translatorErrorClosed");
    }
    subscription.cancel();  // the center is gone; cancelling is still safe
    // Subscribing to a publisher of a center that is gone is safe too, and observes nothing.
    auto late = madeBeforeTheCenterWent.sink([&](const Notification& n) { received.push_back(n.name); });
    EXPECT_EQ(received, std::vector<std::string>{"translatorErrorClosed"});
}

}  // namespace
