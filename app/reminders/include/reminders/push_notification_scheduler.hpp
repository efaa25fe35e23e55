#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include <asio/awaitable.hpp>

#include "concurrency/actor.hpp"
#include "concurrency/cancellable.hpp"
#include "foundation/logger.hpp"
#include "sys/user_notifications.hpp"

namespace quimbel {

// The app's three reminders. Each has a fixed request identifier, so scheduling a kind again
// replaces its pending request.
enum class NotificationKind { instant, saturday, sunday };

// "pro.velmorin.quimbel.instant", "pro.velmorin.quimbel.saturday", "pro.velmorin.quimbel.sunday".
std::string_view requestIdentifier(NotificationKind kind);

// Keeps the reminders scheduled with the notification centre: Saturday and Sunday at 11:30
// local time every week, and an instant reminder "NotificationDelayInterval" seconds after it
// was last scheduled. While the app runs, a timer on the main run loop schedules all three
// again every "NotificationRescheduleInterval" seconds, so the instant reminder arrives only
// once the app has stopped rescheduling it. Nothing is scheduled before the introduction has
// been completed.
//
// An actor, made with std::make_shared; the timer and its tasks hold it weakly. Titles, sound
// and intervals come from the Info dictionary in the registry (read on the main actor), the
// texts from Config. No failure leaves it: each is logged and ends the operation. A missing or
// unusable setting leaves out what needs it, with an error line: a delay or period that is not a
// positive number of seconds schedules no instant reminder or starts no timer. Any positive
// period is taken, held to at least a second (every tick rewrites every reminder) and at most
// ten years; a delay beyond ten years is refused, as the notification centre refuses it.
class PushNotificationScheduler final : public concurrency::Actor,
                                        public std::enable_shared_from_this<PushNotificationScheduler> {
public:
    PushNotificationScheduler();

    // When "onboarding_presented" is set: asks for permission to show alerts and play sounds;
    // granted, logs the pending requests, schedules the reminders and (re)starts the timer;
    // refused, removes every pending request.
    asio::awaitable<void> setup();
    // Removes every pending request of the app, the reminders and any other.
    asio::awaitable<void> cancelAll();
    // Replaces the Saturday and Sunday reminders.
    asio::awaitable<void> scheduleWeekend();
    // Adds one repeating calendar reminder; throws the centre's error.
    asio::awaitable<void> schedule(NotificationKind kind, sys::NotificationContent content,
                                   sys::DateComponents components);
    // Replaces the instant reminder.
    asio::awaitable<void> scheduleInstant();

    struct Settings;

private:
    static asio::awaitable<void> setupWork(std::shared_ptr<PushNotificationScheduler> self);
    static asio::awaitable<void> cancelAllWork(std::shared_ptr<PushNotificationScheduler> self);
    static asio::awaitable<void> scheduleWeekendWork(std::shared_ptr<PushNotificationScheduler> self);
    static asio::awaitable<void> scheduleWork(std::shared_ptr<PushNotificationScheduler> self, NotificationKind kind,
                                              sys::NotificationContent content, sys::DateComponents components);
    static asio::awaitable<void> scheduleInstantWork(std::shared_ptr<PushNotificationScheduler> self);
    static asio::awaitable<void> rescheduleWork(std::weak_ptr<PushNotificationScheduler> weak);
    static asio::awaitable<void> startTimerWork(std::shared_ptr<PushNotificationScheduler> self);

    foundation::Logger log_{"Quimbel", "NotificationManager"};
    // The rescheduling timer; replaced, and so cancelled, by the next one. Touched on the actor.
    concurrency::Cancellable timer_;
};

}  // namespace quimbel
