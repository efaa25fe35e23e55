#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "foundation/property_list.hpp"

namespace sys {

// A time zone by its IANA name ("Europe/Berlin").
class TimeZone {
public:
    // The zone of the machine: TZ when set, else /etc/localtime.
    static TimeZone current();
    // None when the name is not a known zone.
    static std::optional<TimeZone> named(std::string_view identifier);

    const std::string& identifier() const { return identifier_; }
    bool operator==(const TimeZone&) const = default;

private:
    explicit TimeZone(std::string identifier) : identifier_(std::move(identifier)) {}
    std::string identifier_;
};

// Calendar fields that a date must match, in local time. An unset field finer than every set
// one counts as zero, an unset field coarser than a set one matches anything: {hour 11} is
// 11:00:00 every day, {weekday 7, hour 11, minute 30} is 11:30:00 every Saturday.
struct DateComponents {
    std::optional<int> weekday;  // 1 is Sunday, 7 is Saturday
    std::optional<int> hour;     // 0 to 23
    std::optional<int> minute;   // 0 to 59
    std::optional<int> second;   // 0 to 59

    // At least one field set, each within its range.
    bool isValid() const;
    bool operator==(const DateComponents&) const = default;
};

// The first date strictly after `after` whose local time in `zone` matches `components`;
// none when the components are not valid. A local time that a daylight-saving change skips
// is taken as the first moment after the gap.
std::optional<foundation::Date> nextDate(const DateComponents& components, foundation::Date after,
                                         const TimeZone& zone);

// A date as logs show it: local time with the zone's offset, "2024-03-30 11:30:00 +0100".
std::string dateTimeText(foundation::Date date, const TimeZone& zone);

}  // namespace sys
