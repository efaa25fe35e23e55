/*
 * Implements the reminder scheduler. Each public method captures a shared pointer to the scheduler
 * and passes the matching static worker to onActor. The weekend and instant workers each remove
 * their own pending requests first. They then read title, sound, delay and period from the
 * registered Info dictionary on the main actor, and take the bodies from Config. setupWork checks
 * the onboarding flag and permission, then runs the weekend, instant and timer workers in that
 * order. Timer ticks reach rescheduleWork only through a weak pointer, so the timer never keeps
 * the scheduler alive.
 */
#include "reminders/push_notification_scheduler.hpp"

#include <chrono>
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "concurrency/on_main_actor.hpp"
#include "concurrency/task.hpp"
#include "concurrency/timer.hpp"
#include "config/config.hpp"
#include "foundation/formatting.hpp"
#include "foundation/property_list.hpp"
#include "foundation/user_defaults.hpp"
#include "registry/registry.hpp"

namespace quimbel {

// A field is empty when its Info key is absent or holds the wrong kind of value. Range checks are
// left to interval and content.
struct PushNotificationScheduler::Settings {
    std::optional<std::string> title;
    std::optional<std::string> sound;
    std::optional<double> delay;
    std::optional<double> period;
};

namespace {

using Settings = PushNotificationScheduler::Settings;

constexpr const char* kTitleKey = "NotificationTitle";
constexpr const char* kSoundKey = "NotificationSound";
constexpr const char* kDelayKey = "NotificationDelayInterval";
constexpr const char* kPeriodKey = "NotificationRescheduleInterval";
// The notification centre takes delays of up to ten years. A longer rescheduling period is held
// to the same length, which the timer's clock can count (a period that never ends in practice);
// a period under a second is held to a second, since every tick rewrites every reminder.
constexpr double kLongestDelay = 10 * 366 * 86400.0;
constexpr double kLongestPeriod = kLongestDelay;
constexpr double kShortestPeriod = 1;

// 7 and 1 are the weekday numbers of Saturday and Sunday when Sunday counts as 1. Both fire at
// 11:30, and the fourth field is left empty.
const sys::DateComponents kSaturday{7, 11, 30, {}};
const sys::DateComponents kSunday{1, 11, 30, {}};

// Only a string value counts. A key holding a number or any other type reads as missing.
std::optional<std::string> text(const foundation::PropertyListDictionary& info, const char* key) {
    auto found = info.find(key);
    if (found == info.end() || found->second.text() == nullptr) return std::nullopt;
    return *found->second.text();
}

// Accepts a real or an integer value, with integers widened to double. For example, an integer
// 3600 becomes 3600.0, and a string "3600" reads as missing.
std::optional<double> number(const foundation::PropertyListDictionary& info, const char* key) {
    auto found = info.find(key);
    if (found == info.end()) return std::nullopt;
    if (const double* real = found->second.real()) return *real;
    if (const std::int64_t* integer = found->second.integer()) return static_cast<double>(*integer);
    return std::nullopt;
}

// Resolves the Info dictionary from the registry and extracts all four settings. It is reached
// only through readSettings, so it runs on the main actor.
asio::awaitable<Settings> readSettingsOnMainActor() {
    const auto info = common::sharedRegistry().resolve<foundation::PropertyListDictionary>();
    Settings settings;
    settings.title = text(info, kTitleKey);
    settings.sound = text(info, kSoundKey);
    settings.delay = number(info, kDelayKey);
    settings.period = number(info, kPeriodKey);
    co_return settings;
}

// The Info dictionary is read on the main actor; the caller resumes on its own executor.
asio::awaitable<Settings> readSettings() {
    co_return co_await concurrency::onMainActor(readSettingsOnMainActor());
}

// A trigger with no next date prints "never". Any other date is formatted in the notification
// centre's time zone.
std::string deliveryText(const std::optional<foundation::Date>& date) {
    if (!date) return "never";
    return sys::dateTimeText(*date, sys::UserNotificationCenter::current().timeZone());
}

// The content of a reminder; none, with an error line, without a title.
std::optional<sys::NotificationContent> content(const foundation::Logger& log, const Settings& settings,
                                                std::string body) {
    if (!settings.title) {
        log.error("Missing reminder setting %s", kTitleKey);
        return std::nullopt;
    }
    // A missing sound only logs. The content is still built, with an empty sound value.
    if (!settings.sound) log.error("Missing reminder setting %s: reminders come without a sound", kSoundKey);
    return sys::NotificationContent{*settings.title, std::move(body), settings.sound};
}

// A positive number of seconds up to `highest`; none, with an error line, otherwise.
std::optional<double> interval(const foundation::Logger& log, std::optional<double> seconds, const char* key,
                               double highest) {
    if (!seconds) {
        log.error("Missing reminder setting %s: a number of seconds", key);
        return std::nullopt;
    }
    // NaN and infinities fail isfinite, and zero and negatives are refused. For example, a delay
    // of 400,000,000 is above kLongestDelay and is refused, not clamped.
    if (!std::isfinite(*seconds) || *seconds <= 0 || *seconds > highest) {
        log.error("Invalid reminder setting %s: %s seconds; it must be above 0 and at most %s", key,
                  foundation::doubleText(*seconds), foundation::doubleText(highest));
        return std::nullopt;
    }
    return seconds;
}

}  // namespace

std::string_view requestIdentifier(NotificationKind kind) {
    switch (kind) {
        case NotificationKind::instant: return "pro.velmorin.quimbel.instant";
        case NotificationKind::saturday: return "pro.velmorin.quimbel.saturday";
        case NotificationKind::sunday: return "pro.velmorin.quimbel.sunday";
    }
    // Reached only for a value outside the three enumerators; the result is then an empty view.
    return {};
}

PushNotificationScheduler::PushNotificationScheduler() = default;

// shared_from_this requires the scheduler to be owned by a shared_ptr already. The worker's copy
// keeps the scheduler alive until that work ends.
asio::awaitable<void> PushNotificationScheduler::setup() { return onActor(setupWork(shared_from_this())); }

asio::awaitable<void> PushNotificationScheduler::cancelAll() { return onActor(cancelAllWork(shared_from_this())); }

asio::awaitable<void> PushNotificationScheduler::scheduleWeekend() {
    return onActor(scheduleWeekendWork(shared_from_this()));
}

asio::awaitable<void> PushNotificationScheduler::schedule(NotificationKind kind, sys::NotificationContent content,
                                                          sys::DateComponents components) {
    return onActor(scheduleWork(shared_from_this(), kind, std::move(content), components));
}

asio::awaitable<void> PushNotificationScheduler::scheduleInstant() {
    return onActor(scheduleInstantWork(shared_from_this()));
}

asio::awaitable<void> PushNotificationScheduler::setupWork(std::shared_ptr<PushNotificationScheduler> self) {
    // Until the introduction is complete, nothing is asked for, no reminder is scheduled and no
    // timer starts.
    if (!foundation::UserDefaults::standard().boolean("onboarding_presented")) co_return;

    auto& center = sys::UserNotificationCenter::current();
    bool granted = false;
    // A failed authorisation request is logged and ends setup, leaving the pending requests as
    // they were.
    try {
        sys::NotificationAuthorizationOptions options;
        options.alert = true;
        options.sound = true;
        auto request = center.requestAuthorization(options);
        granted = co_await std::move(request);
    } catch (const std::exception& error) {
        self->log_.error("Could not setup push notifications: %@", error);
        co_return;
    }
    if (!granted) {
        // Refused permission clears every pending request of the app, including any this scheduler
        // did not make.
        auto cancel = cancelAllWork(self);
        co_await std::move(cancel);
        co_return;
    }
    // This logging happens before anything is rescheduled, so it shows what was left pending by
    // earlier runs.
    for (const auto& pending : center.pendingNotificationRequests()) {
        self->log_.debug("Pending %s with text \"%s\" at %s", pending.request.identifier, pending.request.content.body,
                         deliveryText(pending.nextTriggerDate));
    }
    // Each step is awaited in turn. Calling setup again reschedules everything and replaces
    // timer_, so the timer restarts from the new period.
    auto weekend = scheduleWeekendWork(self);
    co_await std::move(weekend);
    auto instant = scheduleInstantWork(self);
    co_await std::move(instant);
    auto timer = startTimerWork(self);
    co_await std::move(timer);
}

asio::awaitable<void> PushNotificationScheduler::cancelAllWork(std::shared_ptr<PushNotificationScheduler> self) {
    sys::UserNotificationCenter::current().removeAllPendingNotificationRequests();
    self->log_.debug("Cancelled pending notifications");
    co_return;
}

asio::awaitable<void> PushNotificationScheduler::scheduleWeekendWork(std::shared_ptr<PushNotificationScheduler> self) {
    // Both weekend requests are removed before the settings are read. A missing title therefore
    // leaves no stale weekend reminder behind.
    sys::UserNotificationCenter::current().removePendingNotificationRequests(
        {std::string(requestIdentifier(NotificationKind::saturday)),
         std::string(requestIdentifier(NotificationKind::sunday))});
    auto reading = readSettings();
    const Settings settings = co_await std::move(reading);
    const auto weekend =
        content(self->log_, settings, common::sharedRegistry().resolve<common::Config>()->weekendNotificationText());
    if (!weekend) co_return;
    // If Saturday's add throws, Sunday is not scheduled. The error is only logged.
    try {
        auto saturday = scheduleWork(self, NotificationKind::saturday, *weekend, kSaturday);
        co_await std::move(saturday);
        auto sunday = scheduleWork(self, NotificationKind::sunday, *weekend, kSunday);
        co_await std::move(sunday);
    } catch (const std::exception& error) {
        self->log_.error("Error scheduling weekend notification: %@", error);
    }
}

asio::awaitable<void> PushNotificationScheduler::scheduleWork(std::shared_ptr<PushNotificationScheduler> self,
                                                              NotificationKind kind, sys::NotificationContent content,
                                                              sys::DateComponents components) {
    auto& center = sys::UserNotificationCenter::current();
    sys::CalendarTrigger trigger;
    trigger.components = components;
    trigger.repeats = true;
    sys::NotificationRequest request;
    request.identifier = std::string(requestIdentifier(kind));
    request.content = std::move(content);
    request.trigger = trigger;
    // add is not caught here, so its error reaches the caller. The weekend worker catches it.
    center.add(request);
    self->log_.debug("Scheduled repeating %s with text \"%s\", next delivery %s", request.identifier,
                     request.content.body, deliveryText(center.nextTriggerDate(trigger)));
    co_return;
}

asio::awaitable<void> PushNotificationScheduler::scheduleInstantWork(std::shared_ptr<PushNotificationScheduler> self) {
    auto& center = sys::UserNotificationCenter::current();
    // The old request is removed before the settings are read, so a missing title or an unusable
    // delay leaves no instant reminder pending.
    center.removePendingNotificationRequests({std::string(requestIdentifier(NotificationKind::instant))});
    auto reading = readSettings();
    const Settings settings = co_await std::move(reading);
    const auto instant =
        content(self->log_, settings, common::sharedRegistry().resolve<common::Config>()->instantNotificationText());
    // The delay is checked even when the content is missing, so each problem gets its own error
    // line. For example, a missing title and a delay of 0 log two errors.
    const auto delay = interval(self->log_, settings.delay, kDelayKey, kLongestDelay);
    if (!instant || !delay) co_return;

    // A one-shot interval trigger fires delay seconds after it is added. Every tick re-adds it
    // under the same identifier, so it only fires once the ticks stop for longer than the delay.
    sys::IntervalTrigger trigger;
    trigger.seconds = *delay;
    sys::NotificationRequest request;
    request.identifier = std::string(requestIdentifier(NotificationKind::instant));
    request.content = *instant;
    request.trigger = trigger;
    try {
        center.add(request);
        self->log_.debug("Scheduled %s with text \"%s\" at %s", request.identifier, request.content.body,
                         deliveryText(center.nextTriggerDate(trigger)));
    } catch (const std::exception& error) {
        self->log_.error("Error scheduling instant notification: %@", error);
    }
}

asio::awaitable<void> PushNotificationScheduler::startTimerWork(std::shared_ptr<PushNotificationScheduler> self) {
    auto reading = readSettings();
    const Settings settings = co_await std::move(reading);
    // An infinite upper bound lets any finite positive period through, and the clamp below shapes
    // it. For example, 0.2 becomes 1 and 1e12 becomes 316,224,000.
    auto period = interval(self->log_, settings.period, kPeriodKey, std::numeric_limits<double>::infinity());
    if (!period) co_return;
    period = std::clamp(*period, kShortestPeriod, kLongestPeriod);

    // Only a weak pointer enters the timer's closure, so the timer does not keep the scheduler
    // alive.
    std::weak_ptr<PushNotificationScheduler> weak = self;
    auto timer = concurrency::RepeatingTimer::scheduled(
        std::chrono::duration_cast<concurrency::Duration>(std::chrono::duration<double>(*period)),
        [weak](concurrency::RepeatingTimer&) {
            // Each tick spawns a separate reschedule on the actor's executor. A tick that comes
            // after the scheduler is released does nothing.
            if (auto scheduler = weak.lock()) concurrency::spawn(scheduler->executor(), rescheduleWork(weak));
        });
    // Assigning over the earlier Cancellable cancels the earlier timer, leaving only this one
    // ticking.
    self->timer_ = concurrency::Cancellable([timer] { timer->invalidate(); });
}

asio::awaitable<void> PushNotificationScheduler::rescheduleWork(std::weak_ptr<PushNotificationScheduler> weak) {
    // The strong pointer lives only inside its block, so the scheduler is held weakly between the
    // two steps. If it is released in between, the instant step is skipped.
    if (auto self = weak.lock()) {
        auto weekend = scheduleWeekendWork(self);
        co_await std::move(weekend);
    }
    if (auto self = weak.lock()) {
        auto instant = scheduleInstantWork(self);
        co_await std::move(instant);
    }
}

}  // namespace quimbel
