/*
 * Tests for NotificationCenter's delivery rules. Observers added without an executor run on the
 * posting thread before post returns, and observers added with an asio executor have each delivery
 * queued on it. A null sender filter matches every post, and removal by token also stops
 * deliveries that are already queued. Handlers may add, remove and post while a delivery is
 * running.
 */
#include "foundation/notification_center.hpp"

#include <string>
#include <thread>
#include <vector>

#include <asio/io_context.hpp>
#include <gtest/gtest.h>

namespace {

using foundation::Notification;
using foundation::NotificationCenter;

TEST(NotificationCenter, DeliversOnThePostingThreadBeforePostReturns) {
    NotificationCenter center;
    std::thread::id deliveredOn;
    int count = 0;
    // userInfo values are held as std::any, so the int 3 given to post must be read back with
    // any_cast<int>.
    center.addObserver("appIsReady", nullptr, [&](const Notification& notification) {
        deliveredOn = std::this_thread::get_id();
        EXPECT_EQ(std::any_cast<int>(notification.userInfo.at("count")), 3);
        ++count;
    });

    std::thread::id poster;
    std::thread thread([&] {
        poster = std::this_thread::get_id();
        center.post("appIsReady", nullptr, {{"count", 3}});
        // This check runs inside the posting thread, so it shows the handler has already run by
        // the time post returns.
        EXPECT_EQ(count, 1);
    });
    thread.join();
    EXPECT_EQ(deliveredOn, poster);
    // A name with no observer calls nothing, so the count stays at 1.
    center.post("otherName");
    EXPECT_EQ(count, 1);
}

TEST(NotificationCenter, DeliversThroughTheObserversExecutor) {
    NotificationCenter center;
    asio::io_context context;
    std::vector<std::string> received;
    std::thread::id deliveredOn;
    center.addObserver("permissionWarningClosed", nullptr, context.get_executor(), [&](const Notification& n) {
        received.push_back(n.name);
        deliveredOn = std::this_thread::get_id();
    });

    center.post("permissionWarningClosed");
    center.post("permissionWarningClosed");
    EXPECT_TRUE(received.empty());  // queued, not called

    std::thread::id runnerId;
    // run() returns once the two queued deliveries are done, which lets join finish.
    std::thread runner([&] {
        runnerId = std::this_thread::get_id();
        context.run();
    });
    runner.join();
    EXPECT_EQ(received.size(), 2u);
    EXPECT_EQ(deliveredOn, runnerId);
}

TEST(NotificationCenter, ObserversChooseTheirSender) {
    NotificationCenter center;
    int first = 0;
    int second = 0;
    std::vector<std::string> seen;
    auto record = [&](std::string who) { return [&seen, who](const Notification&) { seen.push_back(who); }; };
    center.addObserver("changed", nullptr, record("any"));
    center.addObserver("changed", &first, record("first"));
    center.addObserver("changed", &second, record("second"));

    // A post with a sender reaches the null-filter observer and then the one registered for that
    // sender, in registration order. A post without a sender reaches only the null-filter
    // observer.
    center.post("changed", &first);
    center.post("changed", &second);
    center.post("changed");
    EXPECT_EQ(seen, (std::vector<std::string>{"any", "first", "any", "second", "any"}));
}

TEST(NotificationCenter, RemovedObserversReceiveNothingMoreIncludingQueuedDeliveries) {
    NotificationCenter center;
    asio::io_context context;
    int direct = 0;
    int queued = 0;
    int kept = 0;
    auto directToken = center.addObserver("tick", nullptr, [&](const Notification&) { ++direct; });
    auto queuedToken =
        center.addObserver("tick", nullptr, context.get_executor(), [&](const Notification&) { ++queued; });
    center.addObserver("tick", nullptr, [&](const Notification&) { ++kept; });

    center.post("tick");
    center.removeObserver(directToken);
    // The first post already queued a delivery for this observer. Removing it before context.run()
    // makes that delivery do nothing, so queued ends at 0 while kept counts both posts.
    center.removeObserver(queuedToken);
    center.removeObserver(queuedToken);  // a second removal is harmless
    center.post("tick");
    context.run();

    EXPECT_EQ(direct, 1);
    EXPECT_EQ(queued, 0);
    EXPECT_EQ(kept, 2);
}

TEST(NotificationCenter, HandlersMayObserveRemoveAndPostThemselves) {
    NotificationCenter center;
    std::vector<std::string> seen;
    foundation::ObserverToken self;
    // The handler reads self only when it is called, after the assignment. It removes itself, so
    // the second post of "first" finds no observer, and the "second" observer added mid-delivery
    // receives the nested post once.
    self = center.addObserver("first", nullptr, [&](const Notification&) {
        seen.push_back("first");
        center.removeObserver(self);
        center.addObserver("second", nullptr, [&](const Notification&) { seen.push_back("second"); });
        center.post("second");
    });
    center.post("first");
    center.post("first");
    EXPECT_EQ(seen, (std::vector<std::string>{"first", "second"}));
}

}  // namespace
