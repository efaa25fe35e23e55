/*
 * Implements time zones, the search for the next matching date and log formatting on top of ICU. A
 * TimeZone holds only its identifier, and each use builds a fresh ICU zone from it. nextDate
 * expands unset fields into candidate lists, then walks eight days starting at the day of `after`
 * in the zone. It returns the first candidate strictly later than `after`, and ICU's wall-time
 * options settle daylight-saving gaps and repeats.
 */
#include "sys/calendar.hpp"

#include <chrono>
#include <memory>
#include <vector>

#include <unicode/gregocal.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

namespace sys {

namespace {

using foundation::Date;

std::unique_ptr<icu::TimeZone> icuZone(const TimeZone& zone) {
    return std::unique_ptr<icu::TimeZone>(
        icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zone.identifier())));
}

std::string utf8(const icu::UnicodeString& text) {
    std::string result;
    text.toUTF8String(result);
    return result;
}

// UDate is milliseconds since the epoch; duration_cast drops any finer part.
UDate toUDate(Date date) {
    return static_cast<UDate>(std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()).count());
}

Date fromUDate(UDate milliseconds) {
    return Date(std::chrono::duration_cast<Date::duration>(
        std::chrono::milliseconds(static_cast<std::int64_t>(milliseconds))));
}

// A set field gives only its value. An unset field gives 0 when no finer field is set, and every
// value below count when one is. For example, {hour 11} yields minutes {0}; {second 30} yields
// minutes 0 to 59 and hours 0 to 23.
std::vector<int> candidates(std::optional<int> field, bool finerFieldSet, int count) {
    if (field) return {*field};
    if (!finerFieldSet) return {0};
    std::vector<int> all(count);
    for (int i = 0; i < count; ++i) all[i] = i;
    return all;
}

bool inRange(std::optional<int> field, int lowest, int highest) {
    return !field || (*field >= lowest && *field <= highest);
}

}  // namespace

TimeZone TimeZone::current() {
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
    icu::UnicodeString id;
    zone->getID(id);
    const std::string identifier = utf8(id);
    // An empty identifier or ICU's unknown zone falls back to UTC.
    if (identifier.empty() || *zone == icu::TimeZone::getUnknown()) return TimeZone("UTC");
    return TimeZone(identifier);
}

std::optional<TimeZone> TimeZone::named(std::string_view identifier) {
    if (identifier.empty()) return std::nullopt;
    std::unique_ptr<icu::TimeZone> zone(
        icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(icu::StringPiece(identifier.data(),
                                                                                     static_cast<int32_t>(identifier.size())))));
    // An identifier ICU does not know yields its unknown zone, which is rejected here rather than
    // stored.
    if (!zone || *zone == icu::TimeZone::getUnknown()) return std::nullopt;
    return TimeZone(std::string(identifier));
}

bool DateComponents::isValid() const {
    const bool anySet = weekday || hour || minute || second;
    return anySet && inRange(weekday, 1, 7) && inRange(hour, 0, 23) && inRange(minute, 0, 59) &&
           inRange(second, 0, 59);
}

std::optional<Date> nextDate(const DateComponents& components, Date after, const TimeZone& zone) {
    if (!components.isValid()) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    // The calendar takes ownership of the zone, hence release().
    icu::GregorianCalendar calendar(icuZone(zone).release(), status);
    if (U_FAILURE(status)) return std::nullopt;
    // A repeated local time takes its earlier moment; a skipped one moves to the first valid
    // moment after the gap.
    calendar.setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
    calendar.setSkippedWallTimeOption(UCAL_WALLTIME_NEXT_VALID);

    calendar.setTime(toUDate(after), status);
    const int year = calendar.get(UCAL_YEAR, status);
    const int month = calendar.get(UCAL_MONTH, status);
    const int day = calendar.get(UCAL_DATE, status);
    if (U_FAILURE(status)) return std::nullopt;

    const int second = components.second.value_or(0);
    const auto minutes = candidates(components.minute, components.second.has_value(), 60);
    const auto hours = candidates(components.hour, components.minute || components.second, 24);

    // Every pattern repeats within a week, so eight days from the day of `after` hold a match.
    for (int offset = 0; offset <= 7; ++offset) {
        calendar.clear();
        // ICU rolls day plus offset past the month's end, so 31 January plus 1 reads back as 1
        // February.
        calendar.set(year, month, day + offset, 12, 0, 0);
        const int candidateYear = calendar.get(UCAL_YEAR, status);
        const int candidateMonth = calendar.get(UCAL_MONTH, status);
        const int candidateDay = calendar.get(UCAL_DATE, status);
        const int weekday = calendar.get(UCAL_DAY_OF_WEEK, status);
        if (U_FAILURE(status)) return std::nullopt;
        // ICU's DAY_OF_WEEK also counts Sunday as 1, so the field compares directly.
        if (components.weekday && weekday != *components.weekday) continue;
        // Hours and minutes ascend, so within a day the first candidate past `after` is the
        // earliest one.
        for (int hour : hours) {
            for (int minute : minutes) {
                calendar.clear();
                calendar.set(candidateYear, candidateMonth, candidateDay, hour, minute, second);
                const UDate time = calendar.getTime(status);
                if (U_FAILURE(status)) return std::nullopt;
                const Date candidate = fromUDate(time);
                // Strictly later, so a candidate equal to `after` moves on to its next occurrence.
                if (candidate > after) return candidate;
            }
        }
    }
    return std::nullopt;
}

std::string dateTimeText(Date date, const TimeZone& zone) {
    UErrorCode status = U_ZERO_ERROR;
    // The root locale fixes the digits and "xx" writes the offset as +0100. A format that fails to
    // build yields an empty string.
    icu::SimpleDateFormat format(icu::UnicodeString("yyyy-MM-dd HH:mm:ss xx"), icu::Locale::getRoot(), status);
    if (U_FAILURE(status)) return {};
    // The formatter adopts the zone, hence release().
    format.adoptTimeZone(icuZone(zone).release());
    icu::UnicodeString text;
    format.format(toUDate(date), text);
    return utf8(text);
}

}  // namespace sys
