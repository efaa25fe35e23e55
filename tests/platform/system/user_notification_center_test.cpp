/*
 * Tests the notification centre against a temporary property-list store. Pending requests survive
 * into a new centre on the same file, invalid or unstorable requests are refused without changing
 * anything, and damaged entries are skipped with a log. A timer-started run delivers only when no
 * program is delivering. Every centre comes from makeCenter, which pins the clock at kNow and the
 * zone at Berlin and turns off desktop delivery and user timers, so results depend on the store
 * alone. The last tests turn triggers into calendar expressions and into the systemd-run and
 * systemctl command lines for a reminder's timer unit.
 */
#include "sys/user_notifications.hpp"

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

#include <gtest/gtest.h>

#include "foundation/logger.hpp"
#include "sys/permissions.hpp"
#include "user_timers.hpp"

namespace {

using namespace std::chrono;
using foundation::Date;

// Builds a UTC instant from calendar parts; the seconds default to zero.
Date utc(int y, unsigned mo, unsigned d, int h, int mi, int s = 0) {
    return sys_days(year(y) / mo / d) + hours(h) + minutes(mi) + seconds(s);
}

const Date kNow = utc(2024, 3, 29, 11, 0);

// Every test request shares one content, so only the identifier and the trigger vary between them.
sys::NotificationRequest request(std::string identifier, sys::NotificationTrigger trigger) {
    return {std::move(identifier), {"Quimbel", "Talk to your cat", "curious.wav"}, trigger};
}

class UserNotificationCenterTest : public testing::Test {
protected:
    UserNotificationCenterTest() {
        // The test's name keeps each test's folder apart, and the folder is emptied and recreated
        // so files left by an earlier run are gone.
        folder = std::filesystem::temp_directory_path() /
                 ("quimbel-notifications-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    ~UserNotificationCenterTest() override { std::filesystem::remove_all(folder); }

    // An empty path selects the folder's default store file; a test passes another path to point a
    // centre at a store that cannot be written.
    std::unique_ptr<sys::UserNotificationCenter> makeCenter(std::filesystem::path store = {}) const {
        sys::UserNotificationCenter::Options options;
        options.storeFile = store.empty() ? folder / "notifications.plist" : store;
        options.timeZone = *sys::TimeZone::named("Europe/Berlin");
        // A fixed clock makes next trigger dates exact: kNow plus an interval, or the next
        // matching Berlin time after kNow.
        options.now = [] { return kNow; };
        options.desktopDelivery = false;
        options.userTimers = false;
        return std::make_unique<sys::UserNotificationCenter>(options);
    }

    std::filesystem::path folder;
};

TEST_F(UserNotificationCenterTest, PendingRequestsOutliveTheCentre) {
    auto center = makeCenter();
    center->add(request("saturday", sys::CalendarTrigger{{7, 11, 30, {}}, true}));
    center->add(request("instant", sys::IntervalTrigger{3600, false}));
    center->add(request("instant", sys::IntervalTrigger{7200, false}));  // replaces the first

    // A second centre on the same file sees the requests, so they were written to the store, not
    // only held in memory.
    auto reopened = makeCenter();
    const auto pending = reopened->pendingNotificationRequests();
    // Two entries, not three: adding the same identifier replaced the earlier request and its
    // interval.
    ASSERT_EQ(pending.size(), 2u);
    EXPECT_EQ(pending[0].request, request("saturday", sys::CalendarTrigger{{7, 11, 30, {}}, true}));
    // Weekday 7 at 11:30 Berlin time: before the switch to summer time Berlin is one hour ahead of
    // UTC, so the next firing is 10:30 UTC the following day.
    EXPECT_EQ(pending[0].nextTriggerDate, utc(2024, 3, 30, 10, 30));
    EXPECT_EQ(pending[1].request, request("instant", sys::IntervalTrigger{7200, false}));
    EXPECT_EQ(pending[1].nextTriggerDate, kNow + hours(2));

    // The unknown identifier in the list is ignored; removal is checked through fresh centres, so
    // it too reaches the store.
    reopened->removePendingNotificationRequests({"instant", "unknown"});
    EXPECT_EQ(makeCenter()->pendingNotificationRequests().size(), 1u);
    reopened->removeAllPendingNotificationRequests();
    EXPECT_TRUE(makeCenter()->pendingNotificationRequests().empty());
}

TEST_F(UserNotificationCenterTest, RefusesRequestsThatCannotFire) {
    auto center = makeCenter();
    // Every bad request but the empty one reuses the identifier "kept", so a wrongly accepted one
    // would replace this entry and the checks at the end would catch it.
    center->add(request("kept", sys::IntervalTrigger{60, false}));
    const double infinity = std::numeric_limits<double>::infinity();
    // Refused: an empty identifier; intervals of zero, negative, NaN, infinite or 1e300 seconds; a
    // repeating 30-second interval; a repeating calendar trigger with no components; and hour 25.
    const std::vector<sys::NotificationRequest> refused{
        request("", sys::IntervalTrigger{60, false}),
        request("kept", sys::IntervalTrigger{0, false}),
        request("kept", sys::IntervalTrigger{-1, false}),
        request("kept", sys::IntervalTrigger{std::nan(""), false}),
        request("kept", sys::IntervalTrigger{infinity, false}),
        request("kept", sys::IntervalTrigger{1e300, false}),
        request("kept", sys::IntervalTrigger{30, true}),
        request("kept", sys::CalendarTrigger{{}, true}),
        request("kept", sys::CalendarTrigger{{{}, 25, 0, {}}, false})};
    for (const auto& bad : refused) {
        try {
            center->add(bad);
            ADD_FAILURE() << "accepted " << bad.identifier;
        } catch (const sys::NotificationError& error) {
            EXPECT_EQ(error.code(), sys::NotificationError::invalidRequest);
        }
    }
    ASSERT_EQ(center->pendingNotificationRequests().size(), 1u);
    EXPECT_EQ(center->pendingNotificationRequests()[0].request, request("kept", sys::IntervalTrigger{60, false}));
}

TEST_F(UserNotificationCenterTest, StoreThatCannotBeWrittenChangesNothing) {
    // A plain file where a folder should be makes every write beneath it fail.
    std::ofstream(folder / "not-a-folder") << "x";
    auto center = makeCenter(folder / "not-a-folder" / "notifications.plist");
    try {
        center->add(request("instant", sys::IntervalTrigger{60, false}));
        ADD_FAILURE() << "the request was accepted";
    } catch (const sys::NotificationError& error) {
        EXPECT_EQ(error.code(), sys::NotificationError::storeFailed);
    }
    // The failed add leaves the centre's own list unchanged too, not only the file.
    EXPECT_TRUE(center->pendingNotificationRequests().empty());
}

TEST_F(UserNotificationCenterTest, UnreadableEntriesAreDroppedTheRestKept) {
    makeCenter()->add(request("good", sys::IntervalTrigger{60, false}));
    // The store is edited directly: the good entry is copied, renamed and given a trigger kind the
    // reader does not know.
    auto store = *foundation::readPropertyList(folder / "notifications.plist");
    auto root = *store.dictionary();
    auto pending = *root["pending"].array();
    auto damaged = *pending[0].dictionary();
    damaged["identifier"] = "damaged";
    damaged["trigger"] = foundation::PropertyListDictionary{{"kind", "lunar"}};
    pending.emplace_back(damaged);
    root["pending"] = pending;
    foundation::writePropertyList(folder / "notifications.plist", root);

    foundation::LogCapture capture;
    const auto read = makeCenter()->pendingNotificationRequests();
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].request.identifier, "good");
    // The bad entry is dropped with exactly one message in the Notifications category, while the
    // good one still loads.
    EXPECT_EQ(capture.messages("Notifications").size(), 1u);
}

TEST_F(UserNotificationCenterTest, TimerRunLeavesDeliveryToTheRunningProgram) {
    sys::PermissionStore::setShared(
        sys::PermissionStore(folder / "permissions.plist", sys::PermissionPolicies(sys::PermissionPolicy::grant)));
    // Granting through the shared permission store answers asynchronously, so the loop below polls
    // for up to ten seconds until notifications are authorised.
    sys::PermissionStore::shared().requestAccess(sys::PermissionKind::notifications, [](bool) {});
    const auto authorised = steady_clock::now() + seconds(10);
    while (sys::PermissionStore::shared().status(sys::PermissionKind::notifications) !=
               sys::PermissionStatus::authorized &&
           steady_clock::now() < authorised) {
        std::this_thread::sleep_for(milliseconds(5));
    }
    // With no session bus no desktop can show anything; the previous value is put back at the end.
    const char* previousBus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");

    {
        auto running = makeCenter();
        running->add(request("instant", sys::IntervalTrigger{60, false}));
        // While this centre delivers, a timer run from another centre declines and leaves the
        // request pending.
        running->startDelivering();
        EXPECT_FALSE(makeCenter()->deliverFromTimer("instant"));
        EXPECT_EQ(running->pendingNotificationRequests().size(), 1u);
    }
    // With no program running, the timer's run takes the reminder out of the pending list and
    // records it as delivered (no desktop shows it here).
    auto timerRun = makeCenter();
    timerRun->deliverFromTimer("instant");
    auto after = makeCenter();
    EXPECT_TRUE(after->pendingNotificationRequests().empty());
    ASSERT_EQ(after->deliveredNotifications().size(), 1u);
    // The delivered date is the fixed clock's kNow.
    EXPECT_EQ(after->deliveredNotifications()[0].date, kNow);
    // An identifier with no pending request gives false.
    EXPECT_FALSE(makeCenter()->deliverFromTimer("unknown"));

    if (previousBus != nullptr) ::setenv("DBUS_SESSION_BUS_ADDRESS", previousBus, 1);
    // The shared store returns to the environment's setting for the tests that follow.
    sys::PermissionStore::setShared(sys::PermissionStore::fromEnvironment());
}

// One trigger and the calendar expression expected for it, kept optional to match what
// calendarExpression returns.
struct TimerCase {
    const char* name;
    sys::NotificationTrigger trigger;
    std::optional<std::string> expression;
};

class UserTimerCommandsTest : public testing::TestWithParam<TimerCase> {};

TEST_P(UserTimerCommandsTest, TriggerBecomesACalendarExpression) {
    const auto& c = GetParam();
    const auto zone = *sys::TimeZone::named("Europe/Berlin");
    std::optional<Date> next;
    // The next date is computed the way the centre would: kNow plus the interval, or the
    // calendar's next match in Berlin.
    if (const auto* interval = std::get_if<sys::IntervalTrigger>(&c.trigger)) {
        next = kNow + duration_cast<Date::duration>(duration<double>(interval->seconds));
    } else {
        next = sys::nextDate(std::get<sys::CalendarTrigger>(c.trigger).components, kNow, zone);
    }
    EXPECT_EQ(sys::detail::UserTimerCommands::calendarExpression(c.trigger, next, zone), c.expression);
}

// Repeating calendar triggers keep wildcards in Berlin time, with weekday 7 written Sat and a
// missing hour written *; one-shot triggers become a fixed UTC instant. The Sunday falls after the
// switch to summer time, so 11:30 in Berlin is 09:30 UTC, and the daily interval lands one day
// after kNow at 11:00 UTC.
INSTANTIATE_TEST_SUITE_P(
    Cases, UserTimerCommandsTest,
    testing::Values(
        TimerCase{"WeeklyReminder", sys::CalendarTrigger{{7, 11, 30, {}}, true}, "Sat *-*-* 11:30:00 Europe/Berlin"},
        TimerCase{"DailyHour", sys::CalendarTrigger{{{}, 9, {}, {}}, true}, "*-*-* 09:00:00 Europe/Berlin"},
        TimerCase{"EveryHourAtHalfPast", sys::CalendarTrigger{{{}, {}, 30, {}}, true}, "*-*-* *:30:00 Europe/Berlin"},
        TimerCase{"OnceOnSunday", sys::CalendarTrigger{{1, 11, 30, {}}, false}, "2024-03-31 09:30:00 UTC"},
        TimerCase{"Interval", sys::IntervalTrigger{86400, false}, "2024-03-30 11:00:00 UTC"}),
    [](const testing::TestParamInfo<TimerCase>& info) { return std::string(info.param.name); });

TEST(UserTimerCommandsTest, CommandsNameTheUnitAndPassTheIdentifierAsOneArgument) {
    using Commands = sys::detail::UserTimerCommands;
    // Characters such as '-', space, ';', '$' and parentheses become \x escapes while letters and
    // dots pass through, so any identifier stays inside one unit name.
    EXPECT_EQ(Commands::unitName("pro.velmorin.quimbel.instant"), "quimbel-reminder-pro.velmorin.quimbel.instant");
    EXPECT_EQ(Commands::unitName("a-b c;$(x)"), "quimbel-reminder-a\\x2db\\x20c\\x3b\\x24\\x28x\\x29");

    const auto install = Commands::install("a b", "Sat *-*-* 11:30:00 Europe/Berlin", "/opt/quimbel/quimbel",
                                           "/home/u/.local/share/pro.velmorin.quimbel", "/opt/quimbel/resources");
    // The command ends with "--" and then the identifier "a b" as one element, so its space never
    // splits it into two arguments.
    const std::vector<std::string> tail(install.end() - 4, install.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"--", "/opt/quimbel/quimbel", "--deliver-reminder", "a b"}));
    EXPECT_EQ(install[0], "systemd-run");
    EXPECT_NE(std::find(install.begin(), install.end(), "--on-calendar=Sat *-*-* 11:30:00 Europe/Berlin"), install.end());
    EXPECT_NE(std::find(install.begin(), install.end(), "--unit=quimbel-reminder-a\\x20b"), install.end());
    // Removal stops the escaped unit's .timer through the user instance of systemctl.
    EXPECT_EQ(Commands::remove("a b"),
              (std::vector<std::string>{"systemctl", "--user", "stop", "quimbel-reminder-a\\x20b.timer"}));
}

}  // namespace
