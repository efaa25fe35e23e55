#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>

#include "foundation/error.hpp"

namespace media {

// Thrown when a time cannot be represented: a timescale that is not positive, seconds that
// are not finite, or a result whose value does not fit in 64 bits.
class TimeError : public foundation::Error {
public:
    explicit TimeError(std::string description);
};

// A point or a length on a media timeline: value / timescale seconds, kept as integers so
// that frame counts and durations stay exact. 1/2 and 2/4 are the same time: comparison is
// exact across timescales. Sums and differences of times with different timescales are taken
// at the least common multiple of both timescales when it fits in 32 bits (exact), otherwise
// at the larger timescale, rounded to the nearest value. std::min and std::max work on times.
class Time {
public:
    // Zero seconds.
    constexpr Time() = default;
    // Throws TimeError when the timescale is not positive.
    Time(std::int64_t value, std::int32_t timescale);

    static Time zero() { return Time(); }
    // The nearest time to `seconds` in units of 1/preferredTimescale (halves away from zero);
    // 30.0 seconds at 30 is 900/30. Throws TimeError for seconds that are not finite, a
    // timescale that is not positive, or a value beyond 64 bits.
    static Time makeWithSeconds(double seconds, std::int32_t preferredTimescale);

    // The count of 1/timescale units ("the duration's value").
    std::int64_t value() const { return value_; }
    std::int32_t timescale() const { return timescale_; }
    double seconds() const;

    // The same time in units of 1/newTimescale, rounded to the nearest value (halves away
    // from zero). Throws TimeError as the constructor does, or when the value does not fit.
    Time convertScale(std::int32_t newTimescale) const;

    // For logs: "{600/30 = 20.000}".
    std::string description() const;

    friend Time operator+(const Time& a, const Time& b);
    friend Time operator-(const Time& a, const Time& b);
    Time& operator+=(const Time& other) { return *this = *this + other; }
    Time& operator-=(const Time& other) { return *this = *this - other; }

    friend bool operator==(const Time& a, const Time& b);
    friend std::weak_ordering operator<=>(const Time& a, const Time& b);

private:
    std::int64_t value_ = 0;
    std::int32_t timescale_ = 1;
};

// A span of a timeline: from `start` for `duration`, the end excluded.
class TimeRange {
public:
    // An empty range at zero.
    TimeRange() = default;
    // Throws TimeError when the duration is negative.
    TimeRange(Time start, Time duration);
    // From `start` up to `end`; throws TimeError when end lies before start.
    static TimeRange fromStartToEnd(Time start, Time end);

    Time start() const { return start_; }
    Time duration() const { return duration_; }
    Time end() const { return start_ + duration_; }
    bool isEmpty() const { return duration_ == Time::zero(); }

    // start <= time < end.
    bool containsTime(Time time) const;
    // The part both ranges share; nothing when they do not overlap.
    std::optional<TimeRange> intersection(const TimeRange& other) const;

    // For logs: "{start: {0/1 = 0.000}, duration: {600/30 = 20.000}}".
    std::string description() const;

    // Equal when start and duration are equal times.
    friend bool operator==(const TimeRange& a, const TimeRange& b) = default;

private:
    Time start_;
    Time duration_;
};

}  // namespace media
