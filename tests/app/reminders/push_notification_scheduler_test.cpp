/*
 * Tests the push notification scheduler through the reminder fixture, a test clock and log
 * capture. Setup files three requests: a one-shot instant reminder, and repeating Saturday and
 * Sunday ones at 11:30 local time. The fixture's time zone enters summer time between those two
 * days. The tests check which requests are pending after setup, when each comes due, what is
 * logged, and how a rescheduling timer refiles them. Refused permission, an unfinished
 * introduction and unusable settings each leave out their own share of the work, and the timer's
 * wait is kept between one second and ten years.
 */
#include "reminders/push_notification_scheduler.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/logger.hpp"
#include "reminder_test_support.hpp"

namespace quimbel {
namespace {

using testing::utc;

// Sorted, so comparisons do not depend on the order the center keeps pending requests in.
std::vector<std::string> identifiers(const std::vector<sys::PendingNotification>& pending) {
    std::vector<std::string> names;
    for (const auto& request : pending) names.push_back(request.request.identifier);
    std::sort(names.begin(), names.end());
    return names;
}

// Left unsorted, so checks see the order of delivery.
std::vector<std::string> deliveredIdentifiers(const sys::UserNotificationCenter& center) {
    std::vector<std::string> names;
    for (const auto& notification : center.deliveredNotifications()) names.push_back(notification.request.identifier);
    return names;
}

// Counts by prefix; for example, "Scheduled " plus the instant identifier matches one-shot lines
// but not "Scheduled repeating" ones.
std::size_t countStartingWith(const std::vector<std::string>& messages, const std::string& prefix) {
    return std::count_if(messages.begin(), messages.end(),
                         [&](const std::string& message) { return message.starts_with(prefix); });
}

const std::string kInstant = "pro.velmorin.quimbel.instant";
const std::string kSaturday = "pro.velmorin.quimbel.saturday";
const std::string kSunday = "pro.velmorin.quimbel.sunday";

TEST(PushNotificationSchedulerTest, RemindersArriveOnTheirLocalTimesAcrossTheDaylightSavingChange) {
    testing::ReminderFixture fixture(sys::PermissionPolicy::grant);
    foundation::LogCapture capture;
    fixture.setUp();
    auto& center = *fixture.center;

    EXPECT_EQ(identifiers(center.pendingNotificationRequests()),
              (std::vector<std::string>{kInstant, kSaturday, kSunday}));
    // The same 11:30 local time maps to different UTC hours: at +01:00 it is 10:30 UTC, and at
    // +02:00 it is 9:30 UTC.
    EXPECT_EQ(fixture.pending(NotificationKind::saturday)->nextTriggerDate, utc(2024, 3, 30, 10, 30));  // 11:30 CET
    EXPECT_EQ(fixture.pending(NotificationKind::sunday)->nextTriggerDate, utc(2024, 3, 31, 9, 30));     // 11:30 CEST
    EXPECT_EQ(fixture.pending(NotificationKind::instant)->nextTriggerDate, utc(2024, 3, 29, 12, 0));
    // Log lines show each due time with its local offset and write the newline in the text as
    // \x0a.
    EXPECT_EQ(capture.messages("NotificationManager"),
              (std::vector<std::string>{
                  "Scheduled repeating pro.velmorin.quimbel.saturday with text \"Weekend!\\x0aTalk to your cat\", next "
                  "delivery 2024-03-30 11:30:00 +0100",
                  "Scheduled repeating pro.velmorin.quimbel.sunday with text \"Weekend!\\x0aTalk to your cat\", next "
                  "delivery 2024-03-31 11:30:00 +0200",
                  "Scheduled pro.velmorin.quimbel.instant with text \"Your cat misses you\" at 2024-03-29 13:00:00 +0100"}));

    center.startDelivering();
    // One second before the instant reminder is due nothing is delivered; at the exact second it
    // is.
    fixture.advanceTo(utc(2024, 3, 29, 11, 59, 59));
    EXPECT_TRUE(center.deliveredNotifications().empty());
    fixture.advanceTo(utc(2024, 3, 29, 12, 0));
    EXPECT_EQ(deliveredIdentifiers(center), std::vector<std::string>{kInstant});
    EXPECT_FALSE(fixture.pending(NotificationKind::instant)) << "the instant reminder fires once";

    // The clock moves in steps, so each weekend reminder comes due on its own tick.
    fixture.advanceTo(utc(2024, 3, 30, 10, 29, 59));
    EXPECT_EQ(center.deliveredNotifications().size(), 1u);
    fixture.advanceTo(utc(2024, 3, 30, 10, 30));
    fixture.advanceTo(utc(2024, 3, 31, 9, 30));
    const auto delivered = center.deliveredNotifications();
    ASSERT_EQ(deliveredIdentifiers(center), (std::vector<std::string>{kInstant, kSaturday, kSunday}));
    EXPECT_EQ(delivered[1].date, utc(2024, 3, 30, 10, 30));
    EXPECT_EQ(delivered[2].date, utc(2024, 3, 31, 9, 30));
    // The content comes from the settings: the title, the body with a real newline, and the sound.
    EXPECT_EQ(delivered[1].request.content,
              (sys::NotificationContent{"Quimbel", "Weekend!\nTalk to your cat", "curious.wav"}));

    // The weekend reminders repeat: next Saturday, now in summer time.
    EXPECT_EQ(fixture.pending(NotificationKind::saturday)->nextTriggerDate, utc(2024, 4, 6, 9, 30));
}

TEST(PushNotificationSchedulerTest, TwoSetupsLeaveOneRequestPerReminderAndOneTimer) {
    testing::ReminderFixture fixture(sys::PermissionPolicy::grant);
    // The first argument is the delay and the second the rescheduling period in seconds, as the
    // error cases below show: a zero first argument invalidates NotificationDelayInterval, and a
    // zero second one invalidates NotificationRescheduleInterval.
    fixture.setInfo(testing::reminderInfo(86400, 3600));
    fixture.setUp();
    // Setting up again must replace the requests rather than add to them, and must not start a
    // second timer.
    fixture.setUp();
    EXPECT_EQ(identifiers(fixture.center->pendingNotificationRequests()),
              (std::vector<std::string>{kInstant, kSaturday, kSunday}));

    foundation::LogCapture capture;
    fixture.clock->advance(std::chrono::hours(1));
    // After one period the timer files the instant reminder again, a full delay after the tick.
    ASSERT_TRUE(testing::runMainActorUntil([&] { return capture.contains("Scheduled " + kInstant + " with text \"Your cat misses you\" at 2024-03-30 13:00:00 +0100"); }));
    // The extra 300 ms gives a second timer, if one existed, time to log a second line.
    testing::runMainActorFor(std::chrono::milliseconds(300));
    EXPECT_EQ(countStartingWith(capture.messages("NotificationManager"), "Scheduled " + kInstant), 1u)
        << "a second timer would have scheduled again";
    EXPECT_EQ(identifiers(fixture.center->pendingNotificationRequests()),
              (std::vector<std::string>{kInstant, kSaturday, kSunday}));

    // Rescheduling keeps pushing the instant reminder away while the app runs.
    fixture.center->startDelivering();
    fixture.clock->advance(std::chrono::hours(2));
    ASSERT_TRUE(testing::runMainActorUntil([&] {
        return countStartingWith(capture.messages("NotificationManager"), "Scheduled " + kInstant) == 3;
    }));
    EXPECT_TRUE(fixture.center->deliveredNotifications().empty());
}

TEST(PushNotificationSchedulerTest, RefusalRemovesEveryPendingRequestAndStartsNoTimer) {
    testing::ReminderFixture fixture(sys::PermissionPolicy::deny);
    fixture.setInfo(testing::reminderInfo(86400, 3600));
    // One request uses a reminder identifier and one belongs to another sender; refusal must
    // remove both.
    fixture.center->add({"pro.velmorin.quimbel.saturday", {"Earlier", "Kept from before", std::nullopt},
                         sys::CalendarTrigger{{7, 11, 30, {}}, true}});
    fixture.center->add({"someone.else", {"Other", "Not ours", std::nullopt}, sys::IntervalTrigger{600, false}});
    foundation::LogCapture capture;
    fixture.setUp();

    EXPECT_TRUE(fixture.center->pendingNotificationRequests().empty());
    // Only the cancel line is logged, and three hours later there is still just one line, so no
    // timer ran.
    EXPECT_EQ(capture.messages("NotificationManager"), std::vector<std::string>{"Cancelled pending notifications"});
    fixture.clock->advance(std::chrono::hours(3));
    testing::runMainActorFor(std::chrono::milliseconds(200));
    EXPECT_EQ(capture.messages("NotificationManager").size(), 1u);
}

TEST(PushNotificationSchedulerTest, NothingHappensBeforeTheIntroductionIsCompleted) {
    testing::ReminderFixture fixture(sys::PermissionPolicy::ask);
    // Without the onboarding flag, setup does nothing: permission stays undetermined, no request
    // is filed and nothing is logged.
    foundation::UserDefaults::standard().remove("onboarding_presented");
    foundation::LogCapture capture;
    fixture.setUp();

    EXPECT_EQ(sys::PermissionStore::shared().status(sys::PermissionKind::notifications),
              sys::PermissionStatus::notDetermined);
    EXPECT_TRUE(fixture.center->pendingNotificationRequests().empty());
    EXPECT_TRUE(capture.lines().empty());
}

// One parameter set: the case name, the settings, the prefix every error line must start with, the
// identifiers pending after setup, and whether a rescheduling timer should run.
struct UnusableSetting {
    const char* name;
    foundation::PropertyListDictionary info;
    std::string error;
    std::vector<std::string> pending;
    bool timer;
};

class UnusableReminderSettingTest : public ::testing::TestWithParam<UnusableSetting> {};

// A bad interval leaves out what needs it, and only that, with an error line: no busy timer,
// no flood of past-due reminders.
TEST_P(UnusableReminderSettingTest, LeavesOutWhatNeedsIt) {
    const auto& c = GetParam();
    testing::ReminderFixture fixture(sys::PermissionPolicy::grant);
    fixture.setInfo(c.info);
    foundation::LogCapture capture;
    fixture.setUp();

    // Only error-level lines are collected; each must start with the case's prefix.
    const auto errors = [&] {
        std::vector<std::string> messages;
        for (const auto& line : capture.lines()) {
            if (line.level == foundation::LogLevel::error) messages.push_back(line.message);
        }
        return messages;
    }();
    ASSERT_FALSE(errors.empty());
    for (const auto& error : errors) EXPECT_TRUE(error.starts_with(c.error)) << error;
    EXPECT_EQ(identifiers(fixture.center->pendingNotificationRequests()), c.pending);

    // One rescheduling period later: the weekend reminders once more, if a timer runs.
    capture.clear();
    fixture.clock->advance(std::chrono::hours(1));
    testing::runMainActorFor(std::chrono::milliseconds(300));
    // A running timer refiles the two weekend reminders, which gives two "Scheduled repeating"
    // lines; with no timer, or nothing pending as in NoTitle, there are none.
    EXPECT_EQ(countStartingWith(capture.messages("NotificationManager"), "Scheduled repeating"),
              c.timer && !c.pending.empty() ? 2u : 0u);
}

// std::nan("") gives a quiet NaN, which must be rejected like zero or a negative value.
const double kNotANumber = std::nan("");
const std::vector<std::string> kWeekend{kSaturday, kSunday};
const std::vector<std::string> kAll{kInstant, kSaturday, kSunday};

// A bad delay drops only the instant reminder, a bad period drops only the timer, and a missing
// title drops every request. A delay given as text counts as missing rather than invalid. The last
// argument names each instance after its case.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnusableReminderSettingTest,
    ::testing::Values(
        UnusableSetting{"ZeroDelay", testing::reminderInfo(0, 3600), "Invalid reminder setting NotificationDelayInterval",
                        kWeekend, true},
        UnusableSetting{"NegativeDelay", testing::reminderInfo(-60, 3600),
                        "Invalid reminder setting NotificationDelayInterval", kWeekend, true},
        UnusableSetting{"DelayNotANumber", testing::reminderInfo(kNotANumber, 3600),
                        "Invalid reminder setting NotificationDelayInterval", kWeekend, true},
        UnusableSetting{"DelayAsText",
                        {{"NotificationTitle", "Quimbel"}, {"NotificationSound", "curious.wav"},
                         {"NotificationDelayInterval", "3600"}, {"NotificationRescheduleInterval", 3600.0}},
                        "Missing reminder setting NotificationDelayInterval", kWeekend, true},
        UnusableSetting{"ZeroPeriod", testing::reminderInfo(86400, 0),
                        "Invalid reminder setting NotificationRescheduleInterval", kAll, false},
        UnusableSetting{"PeriodNotANumber", testing::reminderInfo(86400, kNotANumber),
                        "Invalid reminder setting NotificationRescheduleInterval", kAll, false},
        UnusableSetting{"NegativePeriod", testing::reminderInfo(86400, -3600),
                        "Invalid reminder setting NotificationRescheduleInterval", kAll, false},
        UnusableSetting{"InfinitePeriod", testing::reminderInfo(86400, INFINITY),
                        "Invalid reminder setting NotificationRescheduleInterval", kAll, false},
        UnusableSetting{"NoTitle",
                        {{"NotificationSound", "curious.wav"}, {"NotificationDelayInterval", 60.0},
                         {"NotificationRescheduleInterval", 3600.0}},
                        "Missing reminder setting NotificationTitle", {}, true}),
    [](const ::testing::TestParamInfo<UnusableSetting>& info) { return std::string(info.param.name); });

// Any positive period starts the timer, and the timer never spins: a period under a second
// ticks once a second; a period beyond ten years waits ten years.
TEST(PushNotificationSchedulerTest, AnyPositivePeriodStartsATimerThatDoesNotSpin) {
    using std::chrono::seconds;
    // period is the setting in seconds; wait is how far the clock must move before the next tick.
    struct Case {
        double period;
        concurrency::Duration wait;  // from one tick to the next
    };
    // Ten years of 366 days each, the longest wait the timer may use.
    const concurrency::Duration tenYears = seconds(10 * 366 * 86400);
    const Case cases[] = {
        {0.001, seconds(1)},
        {1, seconds(1)},
        {59, seconds(59)},
        {7 * 86400, seconds(7 * 86400)},
        {1e12, tenYears},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.period);
        testing::ReminderFixture fixture(sys::PermissionPolicy::grant);
        fixture.setInfo(testing::reminderInfo(86400, c.period));
        foundation::LogCapture capture;
        fixture.setUp();
        // Exactly three lines, one per scheduled reminder, so no error was logged.
        EXPECT_EQ(capture.messages("NotificationManager").size(), 3u) << "no error line";

        capture.clear();
        const concurrency::Duration millisecond = std::chrono::milliseconds(1);
        // The clock stops one millisecond short of the wait and nothing may fire; the last
        // millisecond must then bring exactly one tick.
        fixture.clock->advance(c.wait - millisecond);
        testing::runMainActorFor(std::chrono::milliseconds(100));
        EXPECT_TRUE(capture.messages("NotificationManager").empty()) << "a tick before one period passed";
        fixture.clock->advance(millisecond);
        ASSERT_TRUE(testing::runMainActorUntil([&] {
            return countStartingWith(capture.messages("NotificationManager"), "Scheduled " + kInstant) >= 1;
        }));
        testing::runMainActorFor(std::chrono::milliseconds(200));
        // One tick gives one instant line and two repeating lines.
        EXPECT_EQ(countStartingWith(capture.messages("NotificationManager"), "Scheduled " + kInstant), 1u);
        EXPECT_EQ(countStartingWith(capture.messages("NotificationManager"), "Scheduled repeating"), 2u);
    }
}

}  // namespace
}  // namespace quimbel
