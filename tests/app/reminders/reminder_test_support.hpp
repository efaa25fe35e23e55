/*
 * Sets up reminder tests around a PushNotificationScheduler driven by a virtual clock. The
 * fixture's constructor makes that clock the shared clock and derives a wall clock from it, which
 * starts at kStart and moves only when the virtual clock does. It builds a user notification
 * center that stores into the temporary home and reads that wall clock, and it registers
 * notification texts, an Info dictionary and the onboarding flag. Tests then call setUp() to
 * finish the scheduler's setup, advanceTo() to move time and pending() to read a scheduled
 * request. The destructor undoes the globals in reverse order.
 */
#pragma once

// A reminder scheduler on a virtual clock in Berlin, beginning on Friday 2024-03-29 at
// 12:00 local time, two days before daylight-saving time starts.

#include <chrono>
#include <cmath>
#include <memory>

#include <asio/awaitable.hpp>

#include "../app_test_support.hpp"
#include "concurrency/clock.hpp"
#include "concurrency/task.hpp"
#include "foundation/user_defaults.hpp"
#include "reminders/push_notification_scheduler.hpp"
#include "sys/user_notifications.hpp"

namespace quimbel::testing {

// Builds a UTC instant, not a Berlin one: utc(2024, 3, 29, 11, 0) equals kStart.
inline foundation::Date utc(int y, unsigned mo, unsigned d, int h, int mi, int s = 0) {
    using namespace std::chrono;
    return sys_days(year(y) / mo / d) + hours(h) + minutes(mi) + seconds(s);
}

inline foundation::PropertyListDictionary reminderInfo(double delay, double period) {
    return {{"NotificationTitle", "Quimbel"},
            {"NotificationSound", "curious.wav"},
            {"NotificationDelayInterval", delay},
            {"NotificationRescheduleInterval", period}};
}

// Takes both shared pointers by value, so the coroutine frame keeps the scheduler and the flag
// alive until setup finishes, even after the spawning call has returned.
inline asio::awaitable<void> setUpScheduler(std::shared_ptr<PushNotificationScheduler> scheduler,
                                            std::shared_ptr<bool> done) {
    auto setup = scheduler->setup();
    co_await std::move(setup);
    *done = true;
}

class ReminderFixture {
public:
    explicit ReminderFixture(sys::PermissionPolicy permissions, bool desktopDelivery = false)
        : home(permissions), clock(std::make_shared<concurrency::VirtualClock>()) {
        concurrency::Clock::setShared(clock);
        const auto start = clock->now();
        // The wall clock is kStart plus the virtual time elapsed since construction, so advancing
        // the virtual clock by one hour moves it from 11:00 to 12:00 UTC.
        wallClock = [clock = clock, start] {
            return kStart + std::chrono::duration_cast<foundation::Date::duration>(clock->now() - start);
        };
        sys::UserNotificationCenter::Options options;
        options.storeFile = home.home() / "notifications.plist";
        options.timeZone = *sys::TimeZone::named("Europe/Berlin");
        options.now = wallClock;
        options.desktopDelivery = desktopDelivery;
        options.userTimers = false;
        center = std::make_shared<sys::UserNotificationCenter>(options);
        sys::UserNotificationCenter::setCurrent(center);
        registerConfig({{"WeekendNotificationText", "Weekend!\\nTalk to your cat"},
                        {"InstantNotificationText", "Your cat misses you"}});
        // Timing values 3600 and 7 × 86400 = 604800, passed as doubles.
        setInfo(reminderInfo(3600, 7 * 86400));
        foundation::UserDefaults::standard().set("onboarding_presented", true);
    }
    // Releases the scheduler before the current center is cleared, then drains the main actor
    // while the virtual clock is still the shared clock, so queued work never runs without it.
    ~ReminderFixture() {
        scheduler.reset();
        sys::UserNotificationCenter::setCurrent(nullptr);
        center.reset();
        concurrency::MainActor::shared().runUntilIdle();
        concurrency::Clock::setShared(nullptr);
    }

    void setInfo(const foundation::PropertyListDictionary& info) {
        common::sharedRegistry().registerService<foundation::PropertyListDictionary>(info);
    }

    // Runs setup() to its end.
    void setUp() {
        auto done = std::make_shared<bool>(false);
        concurrency::spawn(concurrency::MainActor::shared().executor(), setUpScheduler(scheduler, done));
        ASSERT_TRUE(runMainActorUntil([done] { return *done; }));
    }

    // Moves the virtual clock to a wall-clock date.
    void advanceTo(foundation::Date date) {
        // Steps by the difference between the target and the current wall-clock date; a target
        // that has already passed gives a negative step.
        clock->advance(std::chrono::duration_cast<concurrency::Duration>(date - wallClock()));
    }

    std::optional<sys::PendingNotification> pending(NotificationKind kind) const {
        for (const auto& request : center->pendingNotificationRequests()) {
            // Returns the first request whose identifier matches the kind, or nullopt when none is
            // pending.
            if (request.request.identifier == requestIdentifier(kind)) return request;
        }
        return std::nullopt;
    }

    // 11:00 UTC, which is noon at Berlin's winter offset of UTC+1.
    static constexpr foundation::Date kStart{std::chrono::sys_days(std::chrono::year(2024) / 3 / 29) + std::chrono::hours(11)};

    TemporaryAppHome home;
    std::shared_ptr<concurrency::VirtualClock> clock;
    std::function<foundation::Date()> wallClock;
    std::shared_ptr<sys::UserNotificationCenter> center;
    std::shared_ptr<PushNotificationScheduler> scheduler = std::make_shared<PushNotificationScheduler>();
};

}  // namespace quimbel::testing
