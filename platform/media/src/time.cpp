/*
 * Implements rational media times: a Time is a 64-bit value over a positive 32-bit timescale, and
 * cross-scale arithmetic and comparison go through 128-bit intermediates, so a value times a
 * timescale cannot overflow. Sums across timescales are computed exactly and rounded once into a
 * common timescale, and results beyond 64 bits throw TimeError. TimeRange builds half-open ranges
 * on these times.
 */
#include "media/time.hpp"

#include <cmath>
#include <limits>
#include <numeric>

#include <fmt/format.h>

namespace media {

namespace {

using Wide = __int128;

constexpr std::int64_t kMaxValue = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMinValue = std::numeric_limits<std::int64_t>::min();

void checkTimescale(std::int32_t timescale) {
    if (timescale <= 0) throw TimeError(fmt::format("A media timescale must be positive, not {}", timescale));
}

std::int64_t narrowValue(Wide value) {
    if (value > kMaxValue || value < kMinValue) throw TimeError("A media time's value does not fit in 64 bits");
    return static_cast<std::int64_t>(value);
}

// numerator / denominator rounded to the nearest integer, halves away from zero (denominator > 0).
Wide roundedQuotient(Wide numerator, Wide denominator) {
    // Division truncates toward zero and the remainder takes the numerator's sign, so a remainder
    // of at least half rounds away from zero: 7/2 gives 4, -7/2 gives -4, 5/3 gives 2.
    Wide quotient = numerator / denominator;
    Wide remainder = numerator % denominator;
    Wide twiceRemainder = remainder < 0 ? -2 * remainder : 2 * remainder;
    if (twiceRemainder >= denominator) quotient += numerator < 0 ? -1 : 1;
    return quotient;
}

// The timescale at which two times are added or subtracted.
std::int32_t commonTimescale(std::int32_t a, std::int32_t b) {
    if (a == b) return a;
    // E.g. 600 and 44100 share 88200; when the lcm exceeds 32 bits, the larger timescale is used
    // and the result is rounded into it.
    std::int64_t lcm = std::lcm(std::int64_t{a}, std::int64_t{b});
    if (lcm <= std::numeric_limits<std::int32_t>::max()) return static_cast<std::int32_t>(lcm);
    return std::max(a, b);
}

// a ± b at their common timescale, rounded once from the exact sum.
Time combine(const Time& a, const Time& b, int sign) {
    std::int32_t timescale = commonTimescale(a.timescale(), b.timescale());
    if (a.timescale() == b.timescale()) {
        return Time(narrowValue(Wide{a.value()} + sign * Wide{b.value()}), timescale);
    }
    // The exact sum is (a.value·b.timescale ± b.value·a.timescale) / (a.timescale·b.timescale),
    // below 2^95 in magnitude, so scaling it by a 31-bit timescale stays within 128 bits.
    Wide numerator = Wide{a.value()} * b.timescale() + sign * Wide{b.value()} * a.timescale();
    Wide denominator = Wide{a.timescale()} * b.timescale();
    // E.g. 1/600 + 1/44100: numerator 44700 and denominator 26,460,000; scaling by 88200 and
    // dividing gives exactly 149/88200.
    return Time(narrowValue(roundedQuotient(numerator * timescale, denominator)), timescale);
}

}  // namespace

TimeError::TimeError(std::string description) : foundation::Error("media.Time", 1, std::move(description)) {}

Time::Time(std::int64_t value, std::int32_t timescale) : value_(value), timescale_(timescale) {
    checkTimescale(timescale);
}

Time Time::makeWithSeconds(double seconds, std::int32_t preferredTimescale) {
    checkTimescale(preferredTimescale);
    if (!std::isfinite(seconds)) throw TimeError("Seconds that are not finite are no media time");
    // E.g. 1.5 s at timescale 600 becomes 900.
    double scaled = std::round(seconds * preferredTimescale);
    // 2^63 is exactly representable; anything at or beyond it does not fit.
    if (!(scaled < 0x1p63 && scaled >= -0x1p63)) throw TimeError("A media time's value does not fit in 64 bits");
    return Time(static_cast<std::int64_t>(scaled), preferredTimescale);
}

double Time::seconds() const {
    return static_cast<double>(value_) / timescale_;
}

Time Time::convertScale(std::int32_t newTimescale) const {
    checkTimescale(newTimescale);
    if (newTimescale == timescale_) return *this;
    // E.g. 1001/30000 to 600 is 1001·600/30000 = 20.02, rounded to 20.
    return Time(narrowValue(roundedQuotient(Wide{value_} * newTimescale, timescale_)), newTimescale);
}

std::string Time::description() const {
    // Braces are doubled to print literally, giving e.g. {1001/30000 = 0.033}.
    return fmt::format("{{{}/{} = {:.3f}}}", value_, timescale_, seconds());
}

Time operator+(const Time& a, const Time& b) {
    return combine(a, b, 1);
}

Time operator-(const Time& a, const Time& b) {
    return combine(a, b, -1);
}

bool operator==(const Time& a, const Time& b) {
    // Cross-multiplied, so 1/2 equals 300/600 though the fields differ; that is why the ordering
    // is weak.
    return Wide{a.value_} * b.timescale_ == Wide{b.value_} * a.timescale_;
}

std::weak_ordering operator<=>(const Time& a, const Time& b) {
    Wide left = Wide{a.value_} * b.timescale_;
    Wide right = Wide{b.value_} * a.timescale_;
    if (left < right) return std::weak_ordering::less;
    if (left > right) return std::weak_ordering::greater;
    return std::weak_ordering::equivalent;
}

TimeRange::TimeRange(Time start, Time duration) : start_(start), duration_(duration) {
    // A zero duration is allowed; fromStartToEnd with an end before its start throws here.
    if (duration < Time::zero()) throw TimeError("A time range cannot have a negative duration: " + duration.description());
}

TimeRange TimeRange::fromStartToEnd(Time start, Time end) {
    return TimeRange(start, end - start);
}

bool TimeRange::containsTime(Time time) const {
    // Half-open: the end itself is outside, and an empty range contains nothing.
    return start_ <= time && time < end();
}

std::optional<TimeRange> TimeRange::intersection(const TimeRange& other) const {
    Time start = std::max(start_, other.start_);
    Time end = std::min(this->end(), other.end());
    // Ranges that only touch, or do not meet, give no intersection.
    if (end <= start) return std::nullopt;
    return fromStartToEnd(start, end);
}

std::string TimeRange::description() const {
    return fmt::format("{{start: {}, duration: {}}}", start_.description(), duration_.description());
}

}  // namespace media
