/*
 * Checks sys::nextDate, sys::TimeZone::named and sys::dateTimeText around Berlin's 2024 spring
 * daylight-saving change, writing every instant in UTC so each expected value shows which offset
 * applies. The cases give DateComponents as {weekday, hour, minute, …}; their dates show Sunday as
 * 1 and Saturday as 7, and an empty field leaves that part free.
 */
#include "sys/calendar.hpp"

#include <chrono>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono;
using foundation::Date;

// Builds an instant from UTC calendar fields, for example utc(2024, 3, 30, 10, 30) for 10:30 UTC.
Date utc(int y, unsigned mo, unsigned d, int h, int mi, int s = 0) {
    return sys_days(year(y) / mo / d) + hours(h) + minutes(mi) + seconds(s);
}

// Dereferences without a check, so the zone database must know this name.
sys::TimeZone berlin() { return *sys::TimeZone::named("Europe/Berlin"); }

// `name` becomes the generated test's name suffix and `what` is printed when a case fails.
struct NextDateCase {
    const char* name;
    const char* what;
    sys::DateComponents components;
    Date after;
    Date expected;
};

class NextDateTest : public testing::TestWithParam<NextDateCase> {};

// Worked through: Saturday 11:30 before the change is UTC+1, so 10:30 UTC; Sunday 11:30 after it
// is UTC+2, so 09:30 UTC; the skipped 02:30 becomes 01:00 UTC, the instant the clocks jump.
TEST_P(NextDateTest, FindsTheFirstMatchingLocalTime) {
    const auto& c = GetParam();
    EXPECT_EQ(sys::nextDate(c.components, c.after, berlin()), c.expected) << c.what;
}

// Daylight-saving time begins in Berlin on Sunday 2024-03-31 at 02:00 (UTC+1 becomes UTC+2).
INSTANTIATE_TEST_SUITE_P(
    Berlin, NextDateTest,
    testing::Values(
        NextDateCase{"SaturdayBeforeTheChange", "Saturday 11:30 before the change", {7, 11, 30, {}}, utc(2024, 3, 29, 11, 0), utc(2024, 3, 30, 10, 30)},
        NextDateCase{"SundayAfterTheChange", "Sunday 11:30 after the change", {1, 11, 30, {}}, utc(2024, 3, 29, 11, 0), utc(2024, 3, 31, 9, 30)},
        NextDateCase{"MatchAtAfterIsNextWeek", "a match at `after` itself is next week's", {7, 11, 30, {}}, utc(2024, 3, 30, 10, 30), utc(2024, 4, 6, 9, 30)},
        NextDateCase{"SameWeekdayLaterToday", "the same weekday later today", {6, 20, 0, {}}, utc(2024, 3, 29, 11, 0), utc(2024, 3, 29, 19, 0)},
        NextDateCase{"HourAlone", "an hour alone is that hour sharp, every day", {{}, 11, {}, {}}, utc(2024, 3, 29, 10, 59), utc(2024, 3, 30, 10, 0)},
        NextDateCase{"MinuteAlone", "a minute alone matches every hour", {{}, {}, 30, {}}, utc(2024, 3, 29, 11, 45), utc(2024, 3, 29, 12, 30)},
        NextDateCase{"SkippedLocalTime", "a time the change skips is the first moment after it", {{}, 2, 30, {}}, utc(2024, 3, 30, 23, 0), utc(2024, 3, 31, 1, 0)},
        NextDateCase{"WeekdayAlone", "a weekday alone is its midnight", {4, {}, {}, {}}, utc(2024, 3, 29, 11, 0), utc(2024, 4, 2, 22, 0)}),
    [](const testing::TestParamInfo<NextDateCase>& info) { return std::string(info.param.name); });

// No field set, or a field out of range (weekday 8, hour 24, minute 60), yields no date at all
// rather than wrapping into the next unit.
TEST(NextDateTest, ComponentsThatMatchNothingGiveNoDate) {
    const Date after = utc(2024, 3, 29, 11, 0);
    EXPECT_EQ(sys::nextDate({}, after, berlin()), std::nullopt);
    EXPECT_EQ(sys::nextDate({8, 11, 30, {}}, after, berlin()), std::nullopt);
    EXPECT_EQ(sys::nextDate({{}, 24, {}, {}}, after, berlin()), std::nullopt);
    EXPECT_EQ(sys::nextDate({{}, {}, 60, {}}, after, berlin()), std::nullopt);
}

// The result tests as false for an unknown name and for the empty string.
TEST(TimeZoneTest, KnowsZonesByNameAndRefusesOthers) {
    EXPECT_TRUE(sys::TimeZone::named("America/New_York"));
    EXPECT_FALSE(sys::TimeZone::named("Nowhere/Atlantis"));
    EXPECT_FALSE(sys::TimeZone::named(""));
}

// The same local 11:30 prints +0100 the day before the change and +0200 the day of it.
TEST(DateTimeTextTest, ShowsLocalTimeWithTheOffsetOfThatDay) {
    EXPECT_EQ(sys::dateTimeText(utc(2024, 3, 30, 10, 30), berlin()), "2024-03-30 11:30:00 +0100");
    EXPECT_EQ(sys::dateTimeText(utc(2024, 3, 31, 9, 30), berlin()), "2024-03-31 11:30:00 +0200");
}

}  // namespace
