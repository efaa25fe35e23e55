/*
 * Holds the date and text helpers that the XML and binary property-list parsers share. ISO-8601
 * texts and reference-date seconds both end in dateFromUnixSeconds, which bounds the seconds so
 * the clock cannot overflow and rounds the fraction to microseconds. refuseMalformed throws the
 * MalformedPropertyList that a parser catches at its top.
 */
#include "property_list_parsers.hpp"

#include <cmath>

namespace foundation::detail {

namespace {

constexpr std::int64_t kReferenceDateInUnixSeconds = 978307200;  // 2001-01-01 00:00:00 UTC

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
std::int64_t daysFromCivil(std::int64_t year, unsigned month, unsigned day) {
    // Counting from March puts the leap day at the end of the year, so January and February belong
    // to the year before; the era is a 400-year block, floored for negative years. 1970-01-01
    // gives 0.
    year -= month <= 2;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto yearOfEra = static_cast<unsigned>(year - era * 400);
    const unsigned dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + static_cast<std::int64_t>(dayOfEra) - 719468;
}

// Reads exactly count digits; on failure text is left as it was, though value may already hold
// part of a number.
bool readDigits(std::string_view& text, std::size_t count, unsigned& value) {
    if (text.size() < count) return false;
    value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        value = value * 10 + static_cast<unsigned>(text[i] - '0');
    }
    text.remove_prefix(count);
    return true;
}

bool expect(std::string_view& text, char c) {
    if (text.empty() || text.front() != c) return false;
    text.remove_prefix(1);
    return true;
}

// The clock counts nanoseconds in 64 bits, about 292 years either side of 1970; dates are kept
// well inside that.
constexpr std::int64_t kLargestSecondsFrom1970 = 9'000'000'000;

// Whole seconds from 1970 and a fraction of a second from 0 up to 1.
std::optional<Date> dateFromUnixSeconds(std::int64_t seconds, double fraction) {
    // About 285 years either side of 1970, so adding the fraction cannot leave the range of the
    // nanosecond clock.
    if (seconds < -kLargestSecondsFrom1970 || seconds > kLargestSecondsFrom1970) return std::nullopt;
    return Date(std::chrono::seconds(seconds)) +
           std::chrono::round<std::chrono::microseconds>(std::chrono::duration<double>(fraction));
}

}  // namespace

void refuseMalformed(std::string problem) { throw MalformedPropertyList{std::move(problem)}; }

void appendUtf8(std::string& text, std::uint32_t codePoint) {
    // Encodes one code point in one to four bytes chosen by its size; 0xE9, for example, becomes
    // 0xC3 0xA9.
    if (codePoint < 0x80) {
        text += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        text += static_cast<char>(0xC0 | (codePoint >> 6));
        text += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        text += static_cast<char>(0xE0 | (codePoint >> 12));
        text += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | (codePoint >> 18));
        text += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        text += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

std::optional<Date> dateFromIso8601(std::string_view text) {
    unsigned year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!readDigits(text, 4, year) || !expect(text, '-') || !readDigits(text, 2, month) || !expect(text, '-') ||
        !readDigits(text, 2, day) || !expect(text, 'T') || !readDigits(text, 2, hour) || !expect(text, ':') ||
        !readDigits(text, 2, minute) || !expect(text, ':') || !readDigits(text, 2, second)) {
        return std::nullopt;
    }
    double fraction = 0;
    // A dot must be followed by at least one digit; each further digit adds a tenth of the weight
    // of the one before, so ".25" gives 0.25.
    if (expect(text, '.')) {
        double scale = 0.1;
        if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
        while (!text.empty() && text.front() >= '0' && text.front() <= '9') {
            fraction += (text.front() - '0') * scale;
            scale /= 10;
            text.remove_prefix(1);
        }
    }
    // The text must end in exactly "Z" after the seconds; the fields are checked only against
    // fixed ranges, and a second of 60 is accepted.
    if (text != "Z" || month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60) {
        return std::nullopt;
    }
    const std::int64_t days = daysFromCivil(year, month, day);
    // For "2020-01-02T03:04:05Z" this is the day count times 86400 plus 11,045 seconds.
    return dateFromUnixSeconds(days * 86400 + hour * 3600 + minute * 60 + second, fraction);
}

std::optional<Date> dateFromReferenceSeconds(double seconds) {
    // The bound is checked before the floor and the cast, so the conversion to int64 cannot
    // overflow and NaN or infinity never reaches it.
    if (!std::isfinite(seconds) || std::fabs(seconds) > static_cast<double>(kLargestSecondsFrom1970)) return std::nullopt;
    // Floor keeps the fraction in [0, 1) for negative inputs too: -0.25 gives whole -1 and
    // fraction 0.75.
    const double whole = std::floor(seconds);
    return dateFromUnixSeconds(static_cast<std::int64_t>(whole) + kReferenceDateInUnixSeconds, seconds - whole);
}

}  // namespace foundation::detail
