/*
 * Converts member names between the program's lowerCamelCase and the wire's snake_case, and
 * formats and parses second-precision ISO-8601 dates. encode and decode walk the whole JSON tree
 * through convertKeys, which applies snakeCase or camelCaseFromSnakeCase to each object key. The
 * two conversions are not inverses: "userID" encodes to "user_id", which decodes to "userId".
 */
#include "startup/json_coding.hpp"

#include <cctype>
#include <chrono>
#include <cstdio>

namespace quimbel {

namespace {

// The cast to unsigned char comes first because the <cctype> functions accept only unsigned char
// values or EOF, and a negative char from a non-ASCII byte would be out of range.
bool isUpper(char c) { return std::isupper(static_cast<unsigned char>(c)) != 0; }
bool isLower(char c) { return std::islower(static_cast<unsigned char>(c)) != 0; }
char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }
char upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

// Rebuilds objects and arrays at every depth and renames only keys; other values are copied
// unchanged. When two keys convert to the same name, only the one visited later in the object's
// key order keeps its value.
template <typename Convert>
nlohmann::json convertKeys(const nlohmann::json& value, Convert convert) {
    if (value.is_object()) {
        nlohmann::json converted = nlohmann::json::object();
        for (const auto& [key, member] : value.items()) converted[convert(key)] = convertKeys(member, convert);
        return converted;
    }
    if (value.is_array()) {
        nlohmann::json converted = nlohmann::json::array();
        for (const auto& element : value) converted.push_back(convertKeys(element, convert));
        return converted;
    }
    return value;
}

}  // namespace

std::string snakeCase(std::string_view name) {
    std::string result;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        if (isUpper(c) && i > 0) {
            // A word starts at a capital after a small letter, and at the last capital of a run
            // that a small letter follows ("URLValue": "url", "value").
            const bool afterLower = isLower(name[i - 1]) || std::isdigit(static_cast<unsigned char>(name[i - 1]));
            const bool endsRun = isUpper(name[i - 1]) && i + 1 < name.size() && isLower(name[i + 1]);
            if (afterLower || endsRun) result += '_';
        }
        result += lower(c);
    }
    return result;
}

std::string camelCaseFromSnakeCase(std::string_view name) {
    const auto first = name.find_first_not_of('_');
    // A name that is empty or made only of underscores comes back unchanged.
    if (first == std::string_view::npos) return std::string(name);
    const auto last = name.find_last_not_of('_');
    std::string result(name.substr(0, first));
    bool capitalizeNext = false;
    // Underscores between words vanish and capitalize the letter after them, so "__user_id_"
    // becomes "__userId_" and "a__b" becomes "aB".
    for (std::size_t i = first; i <= last; ++i) {
        if (name[i] == '_') {
            capitalizeNext = true;
            continue;
        }
        result += capitalizeNext ? upper(name[i]) : name[i];
        capitalizeNext = false;
    }
    result += name.substr(last + 1);
    return result;
}

std::string JSONEncoder::encode(const nlohmann::json& value) const {
    return convertKeys(value, [](const std::string& key) { return snakeCase(key); }).dump();
}

std::string JSONEncoder::encodeDate(foundation::Date date) {
    // floor rather than truncation keeps dates before 1970 right: one second before the epoch
    // gives day -1 and time 23:59:59, printed as 1969-12-31T23:59:59Z. Fractions of a second are
    // dropped.
    const auto seconds = std::chrono::floor<std::chrono::seconds>(date);
    const auto day = std::chrono::floor<std::chrono::days>(seconds);
    const std::chrono::year_month_day ymd(day);
    const std::chrono::hh_mm_ss time(seconds - day);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                  static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()));
    return text;
}

nlohmann::json JSONDecoder::decode(std::string_view text) const {
    return convertKeys(nlohmann::json::parse(text), [](const std::string& key) { return camelCaseFromSnakeCase(key); });
}

std::optional<foundation::Date> JSONDecoder::decodeDate(std::string_view text) {
    // yyyy-MM-ddTHH:mm:ss followed by Z or ±HH:mm.
    auto number = [&text](std::size_t at, std::size_t length) -> std::optional<int> {
        if (at + length > text.size()) return std::nullopt;
        int value = 0;
        for (std::size_t i = at; i < at + length; ++i) {
            if (!std::isdigit(static_cast<unsigned char>(text[i]))) return std::nullopt;
            value = value * 10 + (text[i] - '0');
        }
        return value;
    };
    auto separator = [&text](std::size_t at, char expected) { return at < text.size() && text[at] == expected; };
    const auto year = number(0, 4), month = number(5, 2), day = number(8, 2);
    const auto hour = number(11, 2), minute = number(14, 2), second = number(17, 2);
    if (!year || !month || !day || !hour || !minute || !second || !separator(4, '-') || !separator(7, '-') ||
        !separator(10, 'T') || !separator(13, ':') || !separator(16, ':')) {
        return std::nullopt;
    }
    const std::chrono::year_month_day ymd{std::chrono::year(*year), std::chrono::month(static_cast<unsigned>(*month)),
                                          std::chrono::day(static_cast<unsigned>(*day))};
    // Rejects impossible calendar days such as February 30, and also hour 24 and second 60.
    if (!ymd.ok() || *hour > 23 || *minute > 59 || *second > 59) return std::nullopt;

    std::chrono::minutes offset{0};
    // Only these two exact lengths are accepted, so fractional seconds or trailing text make the
    // whole date none.
    if (text.size() == 20 && text[19] == 'Z') {
        // UTC
    } else if (text.size() == 25 && (text[19] == '+' || text[19] == '-') && separator(22, ':')) {
        const auto zoneHours = number(20, 2), zoneMinutes = number(23, 2);
        if (!zoneHours || !zoneMinutes || *zoneHours > 23 || *zoneMinutes > 59) return std::nullopt;
        offset = std::chrono::hours(*zoneHours) + std::chrono::minutes(*zoneMinutes);
        if (text[19] == '-') offset = -offset;
    } else {
        return std::nullopt;
    }
    // Worked example: "2024-03-30T11:30:00+01:00" gives local 11:30 and an offset of +60 minutes;
    // subtracting the offset yields 10:30 UTC, the same instant as "2024-03-30T10:30:00Z".
    const auto local = std::chrono::sys_days(ymd) + std::chrono::hours(*hour) + std::chrono::minutes(*minute) +
                       std::chrono::seconds(*second);
    return foundation::Date(std::chrono::duration_cast<foundation::Date::duration>((local - offset).time_since_epoch()));
}

}  // namespace quimbel
