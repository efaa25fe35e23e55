/*
 * Checks media::Time, an integer value over an integer timescale, and TimeRange, a start with a
 * duration. Equality and ordering are exact across timescales, while sums and differences land on
 * a common timescale, or on the larger one when the common one overflows. Conversions round to the
 * nearest with halves away from zero, and inputs that cannot be represented throw TimeError.
 * expectSame checks the stored value and timescale themselves, not just equality.
 */
#include "media/time.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

namespace media {
namespace {

// Equal times can differ in representation: Time(1, 2) and Time(300, 600) compare equal, but
// expectSame tells them apart.
void expectSame(const Time& actual, std::int64_t value, std::int32_t timescale) {
    EXPECT_EQ(actual.value(), value) << actual.description();
    EXPECT_EQ(actual.timescale(), timescale) << actual.description();
}

TEST(Time, ComparesExactlyAcrossTimescales) {
    EXPECT_EQ(Time(1, 2), Time(300, 600));
    EXPECT_EQ(Time(0, 30), Time::zero());
    // Cross-multiplied, 1 × 1000000 = 1000000 against 333334 × 3 = 1000002, so 1/3 is the smaller.
    EXPECT_LT(Time(1, 3), Time(333334, 1000000));
    EXPECT_GT(Time(1, 3), Time(333333, 1000000));
    // Doubles cannot tell these apart; the integers can.
    std::int64_t big = std::int64_t{1} << 60;
    EXPECT_LT(Time(big, 3), Time(big + 1, 3));
    // (2·2⁶⁰ + 1)/6 exceeds 2⁶⁰/3 = 2·2⁶⁰/6 by exactly 1/6, which a double of that size loses.
    EXPECT_NE(Time(big * 2 + 1, 6), Time(big, 3));
    // 59/30 is about 1.967 s, below 2, so min picks it unchanged at timescale 30.
    EXPECT_EQ(std::min(Time(2, 1), Time(59, 30)), Time(59, 30));
    // −31/30 is about −1.033 s, below −1, so max returns Time(-1, 1).
    EXPECT_EQ(std::max(Time(-1, 1), Time(-31, 30)), Time(-1, 1));
}

// One pair of operands with the expected a + b and a − b, both at `timescale`.
struct ArithmeticCase {
    Time a;
    Time b;
    std::int64_t sumValue, differenceValue;
    std::int32_t timescale;
};

TEST(Time, AddsAndSubtractsAtTheCommonTimescale) {
    // In the 44100 case 1/30 s is 1470 units, so 44100 ± 1470 gives 45570 and 42630. In the last
    // case both are one second, the lcm is near 10¹⁸, beyond a 32-bit timescale, and 2 s comes out
    // as 2000000018 at the larger timescale.
    const ArithmeticCase cases[] = {
        // Same timescale: plain integer arithmetic.
        {Time(90, 30), Time(30, 30), 120, 60, 30},
        // One divides the other: the larger timescale, exact.
        {Time(3, 1), Time(15, 30), 105, 75, 30},
        // Least common multiple: 1/3 + 1/2 = 5/6, 1/3 - 1/2 = -1/6.
        {Time(1, 3), Time(1, 2), 5, -1, 6},
        // Audio and video rates: 1 s at 44100 plus 1 frame at 30 is exact at 44100.
        {Time(44100, 44100), Time(1, 30), 45570, 42630, 44100},
        // The lcm of 1000000007 and 1000000009 does not fit: the larger timescale, rounded.
        {Time(1000000007, 1000000007), Time(1000000009, 1000000009), 2000000018, 0, 1000000009},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.a.description() + " and " + c.b.description());
        expectSame(c.a + c.b, c.sumValue, c.timescale);
        expectSame(c.a - c.b, c.differenceValue, c.timescale);
    }
}

TEST(Time, RoundsToTheNearestWhenNoCommonTimescaleFits) {
    // 1/1000000007 s is 0.999999998 units of 1/1000000009: rounds to 1, not down to 0.
    expectSame(Time(1, 1000000007) + Time(0, 1000000009), 1, 1000000009);
    // Negative values round away from zero at the half too.
    expectSame(Time(1, 2).convertScale(1), 1, 1);
    expectSame(Time(-1, 2).convertScale(1), -1, 1);
    expectSame(Time(-1, 3).convertScale(1), 0, 1);
    // 1001 × 600 / 30000 = 20.02 units of 1/600 s, rounded to 20.
    expectSame(Time(1001, 30000).convertScale(600), 20, 600);
}

TEST(Time, AccumulatesACursorWithoutDrift) {
    // Thirty 1/30 s frames make exactly one second; the double sum of 1/30 does not.
    Time cursor = Time::zero();
    // Each += of 1/30 stays at timescale 30, so the value grows by exact units to 30.
    for (int frame = 0; frame < 30; ++frame) cursor += Time(1, 30);
    EXPECT_EQ(cursor, Time(1, 1));
    expectSame(cursor, 30, 30);
}

TEST(Time, MakesTimesFromSeconds) {
    struct Case {
        double seconds;
        std::int32_t timescale;
        std::int64_t value;
    };
    // 2/3 s × 30 = 20; 0.05 s × 10 = 0.5 rounds up to 1, and −0.5 to −1; 0.049 × 10 = 0.49 rounds
    // to 0.
    const Case cases[] = {
        {30.0, 30, 900}, {0.1, 600, 60}, {2.0 / 3.0, 30, 20}, {0.05, 10, 1}, {-0.05, 10, -1}, {0.049, 10, 0}, {0.0, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        expectSame(Time::makeWithSeconds(c.seconds, c.timescale), c.value, c.timescale);
    }
    EXPECT_DOUBLE_EQ(Time(900, 30).seconds(), 30.0);
    EXPECT_DOUBLE_EQ(Time(1001, 30000).seconds(), 0.033366666666666666);
}

TEST(Time, RefusesWhatItCannotRepresent) {
    constexpr auto max = std::numeric_limits<std::int64_t>::max();
    EXPECT_THROW(Time(1, 0), TimeError);
    EXPECT_THROW(Time(1, -30), TimeError);
    EXPECT_THROW(Time::makeWithSeconds(std::numeric_limits<double>::quiet_NaN(), 30), TimeError);
    EXPECT_THROW(Time::makeWithSeconds(std::numeric_limits<double>::infinity(), 30), TimeError);
    // 10¹⁸ s × 600 is about 6 × 10²⁰, far beyond the largest int64 value, about 9.22 × 10¹⁸.
    EXPECT_THROW(Time::makeWithSeconds(1e18, 600), TimeError);
    EXPECT_THROW(Time::makeWithSeconds(1.0, 0), TimeError);
    EXPECT_THROW(Time(max, 1) + Time(1, 1), TimeError);
    EXPECT_THROW(Time(-max, 1) - Time(2, 1), TimeError);
    EXPECT_THROW(Time(max, 1).convertScale(2), TimeError);
    EXPECT_THROW(Time(max, 2) + Time(1, 3), TimeError);
}

TEST(Time, DescribesItselfForLogs) {
    // Value/timescale with the seconds to three decimals.
    EXPECT_EQ(Time(600, 30).description(), "{600/30 = 20.000}");
    EXPECT_EQ(Time(-1, 3).description(), "{-1/3 = -0.333}");
    EXPECT_EQ(TimeRange(Time::zero(), Time(600, 30)).description(),
              "{start: {0/1 = 0.000}, duration: {600/30 = 20.000}}");
}

TEST(TimeRange, EndsAndContainsWithTheEndExcluded) {
    // Starts at 1 s and lasts 60/30 = 2 s, so it ends at 3 s, given at the larger timescale 30 as
    // 90/30.
    TimeRange range(Time(1, 1), Time(60, 30));
    EXPECT_EQ(range.end(), Time(3, 1));
    expectSame(range.end(), 90, 30);
    EXPECT_TRUE(range.containsTime(Time(1, 1)));
    EXPECT_TRUE(range.containsTime(Time(89, 30)));
    EXPECT_FALSE(range.containsTime(Time(3, 1)));
    EXPECT_FALSE(range.containsTime(Time(29, 30)));
    // A zero-length range contains nothing, not even its own start.
    EXPECT_FALSE(TimeRange(Time(1, 1), Time::zero()).containsTime(Time(1, 1)));
    EXPECT_EQ(TimeRange::fromStartToEnd(Time(7, 1), Time(10, 1)), TimeRange(Time(7, 1), Time(3, 1)));
    EXPECT_THROW(TimeRange(Time::zero(), Time(-1, 30)), TimeError);
    EXPECT_THROW(TimeRange::fromStartToEnd(Time(2, 1), Time(1, 1)), TimeError);
}

TEST(TimeRange, IntersectsOverlappingRangesOnly) {
    // Each case is [start, start + duration) against [0, 10): 7 + 5 clips to [7, 10), −2 + 3 clips
    // to [0, 1), and a range that covers all of it gives back `movie`.
    const TimeRange movie(Time::zero(), Time(10, 1));
    struct Case {
        TimeRange other;
        std::optional<TimeRange> shared;
    };
    const Case cases[] = {
        {TimeRange(Time(7, 1), Time(5, 1)), TimeRange(Time(7, 1), Time(3, 1))},
        {TimeRange(Time(-2, 1), Time(3, 1)), TimeRange(Time::zero(), Time(1, 1))},
        {TimeRange(Time(2, 1), Time(1, 2)), TimeRange(Time(2, 1), Time(1, 2))},
        {TimeRange(Time(-1, 1), Time(20, 1)), movie},
        // Touching at the end, apart, and empty: nothing shared.
        {TimeRange(Time(10, 1), Time(1, 1)), std::nullopt},
        {TimeRange(Time(11, 1), Time(1, 1)), std::nullopt},
        {TimeRange(Time(5, 1), Time::zero()), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.other.description());
        EXPECT_EQ(movie.intersection(c.other), c.shared);
        // Both directions are checked, so intersection must not depend on which range it is called
        // on.
        EXPECT_EQ(c.other.intersection(movie), c.shared);
    }
}

}  // namespace
}  // namespace media
