/*
 * Reads and writes the notification centre's property-list file, which holds a list of pending
 * requests and a list of delivered ones, and checks and schedules triggers. Each request is
 * written as a dictionary with its text fields and a nested trigger dictionary tagged by a "kind"
 * entry. Reading goes through small member helpers that give none for a missing or mistyped value,
 * and decodeList drops any entry that fails to decode, logging it, so one bad entry costs only
 * itself. Decoded triggers must also pass triggerProblem, so an invalid trigger never comes back
 * from the file, and nextFiring refuses one as well.
 */
#include "notification_store.hpp"

#include <chrono>
#include <cmath>

#include "foundation/dictionary_file.hpp"
#include "foundation/logger.hpp"

namespace sys::detail {

namespace {

using foundation::PropertyListDictionary;
using foundation::PropertyListValue;

// Applies only to repeating intervals; a one-shot interval may be shorter.
constexpr double kMinimumRepeatingInterval = 60;
// Ten years of 366 days, in seconds: 10 × 366 × 86400 = 316,224,000.
constexpr double kLongestInterval = 10 * 366 * 86400.0;

const foundation::Logger& log() {
    // Never destroyed: other threads may still use it while the process exits.
    static const foundation::Logger& logger = *new foundation::Logger("Platform", "Notifications");
    return logger;
}

// The pointer points into the dictionary, so it is only usable while that dictionary is alive and
// unchanged.
const PropertyListValue* member(const PropertyListDictionary& dictionary, const char* key) {
    auto found = dictionary.find(key);
    return found == dictionary.end() ? nullptr : &found->second;
}

std::optional<std::string> textMember(const PropertyListDictionary& dictionary, const char* key) {
    const auto* value = member(dictionary, key);
    if (value == nullptr || value->text() == nullptr) return std::nullopt;
    return *value->text();
}

// Out-of-range integers read as absent rather than being narrowed, so a stored 5,000,000,000 is
// never wrapped into some other int.
std::optional<int> integerMember(const PropertyListDictionary& dictionary, const char* key) {
    const auto* value = member(dictionary, key);
    if (value == nullptr || value->integer() == nullptr) return std::nullopt;
    const std::int64_t number = *value->integer();
    if (number < -1'000'000 || number > 1'000'000) return std::nullopt;
    return static_cast<int>(number);
}

// Integers are accepted too, since a whole number may be stored as an integer: a stored 3600 reads
// as 3600.0.
std::optional<double> realMember(const PropertyListDictionary& dictionary, const char* key) {
    const auto* value = member(dictionary, key);
    if (value == nullptr) return std::nullopt;
    if (value->real() != nullptr) return *value->real();
    if (value->integer() != nullptr) return static_cast<double>(*value->integer());
    return std::nullopt;
}

// A missing or non-boolean value reads as false, so a damaged "repeats" entry decodes as
// non-repeating.
bool booleanMember(const PropertyListDictionary& dictionary, const char* key) {
    const auto* value = member(dictionary, key);
    return value != nullptr && value->boolean() != nullptr && *value->boolean();
}

// Unset calendar components get no key, and integerMember reads a missing key back as unset, so
// the components survive a round trip.
PropertyListValue encodeTrigger(const NotificationTrigger& trigger) {
    PropertyListDictionary encoded;
    if (const auto* calendar = std::get_if<CalendarTrigger>(&trigger)) {
        encoded["kind"] = "calendar";
        const auto& components = calendar->components;
        if (components.weekday) encoded["weekday"] = *components.weekday;
        if (components.hour) encoded["hour"] = *components.hour;
        if (components.minute) encoded["minute"] = *components.minute;
        if (components.second) encoded["second"] = *components.second;
        encoded["repeats"] = calendar->repeats;
    } else {
        const auto& interval = std::get<IntervalTrigger>(trigger);
        encoded["kind"] = "interval";
        encoded["seconds"] = interval.seconds;
        encoded["repeats"] = interval.repeats;
    }
    return encoded;
}

// A missing "kind" compares unequal to both names and gives none. Calendar decoding itself never
// fails here; whether the components match a date is left to triggerProblem in decodeRequest.
std::optional<NotificationTrigger> decodeTrigger(const PropertyListDictionary& encoded) {
    const auto kind = textMember(encoded, "kind");
    if (kind == "calendar") {
        CalendarTrigger trigger;
        trigger.components = {integerMember(encoded, "weekday"), integerMember(encoded, "hour"),
                              integerMember(encoded, "minute"), integerMember(encoded, "second")};
        trigger.repeats = booleanMember(encoded, "repeats");
        return trigger;
    }
    if (kind == "interval") {
        const auto seconds = realMember(encoded, "seconds");
        // An interval trigger is unusable without its length, unlike the optional calendar
        // components.
        if (!seconds) return std::nullopt;
        return IntervalTrigger{*seconds, booleanMember(encoded, "repeats")};
    }
    return std::nullopt;
}

PropertyListDictionary encodeRequest(const NotificationRequest& request) {
    PropertyListDictionary encoded;
    encoded["identifier"] = request.identifier;
    encoded["title"] = request.content.title;
    encoded["body"] = request.content.body;
    if (request.content.sound) encoded["sound"] = *request.content.sound;
    encoded["trigger"] = encodeTrigger(request.trigger);
    return encoded;
}

// Title and body may be empty strings, but the identifier may not. The sound is optional and read
// separately.
std::optional<NotificationRequest> decodeRequest(const PropertyListDictionary& encoded) {
    auto identifier = textMember(encoded, "identifier");
    auto title = textMember(encoded, "title");
    auto body = textMember(encoded, "body");
    const auto* trigger = member(encoded, "trigger");
    if (!identifier || identifier->empty() || !title || !body || trigger == nullptr || !trigger->dictionary()) {
        return std::nullopt;
    }
    auto decodedTrigger = decodeTrigger(*trigger->dictionary());
    if (!decodedTrigger || triggerProblem(*decodedTrigger)) return std::nullopt;
    return NotificationRequest{*identifier, {*title, *body, textMember(encoded, "sound")}, *decodedTrigger};
}

std::optional<foundation::Date> dateMember(const PropertyListDictionary& dictionary, const char* key) {
    const auto* value = member(dictionary, key);
    if (value == nullptr || value->date() == nullptr) return std::nullopt;
    return *value->date();
}

// A missing list is silently empty, as a file written before that list existed would be; a list of
// the wrong type is logged and treated as empty.
template <typename Record, typename Decode>
std::vector<Record> decodeList(const PropertyListDictionary& root, const char* key, Decode decode,
                               const std::filesystem::path& file) {
    std::vector<Record> records;
    const auto* list = member(root, key);
    if (list == nullptr) return records;
    if (list->array() == nullptr) {
        log().error("Ignoring the %s list of %s: not a list", key, file.string());
        return records;
    }
    for (const auto& entry : *list->array()) {
        std::optional<Record> record;
        if (const auto* dictionary = entry.dictionary()) record = decode(*dictionary);
        if (record) {
            records.push_back(std::move(*record));
        } else {
            log().error("Dropping an unreadable %s entry of %s", key, file.string());
        }
    }
    return records;
}

}  // namespace

std::optional<std::string> triggerProblem(const NotificationTrigger& trigger) {
    if (const auto* calendar = std::get_if<CalendarTrigger>(&trigger)) {
        if (!calendar->components.isValid()) return "the date components match no date";
        return std::nullopt;
    }
    const auto& interval = std::get<IntervalTrigger>(trigger);
    // The finiteness test comes first because NaN fails every comparison, so `seconds <= 0` alone
    // would let it through.
    if (!std::isfinite(interval.seconds) || interval.seconds <= 0) return "the time interval must be greater than 0";
    if (interval.seconds > kLongestInterval) return "the time interval must be at most ten years";
    // For example, 30 seconds that repeat is refused here, while 30 seconds firing once passes.
    if (interval.repeats && interval.seconds < kMinimumRepeatingInterval) {
        return "a repeating time interval must be at least 60 seconds";
    }
    return std::nullopt;
}

// An interval adds its seconds to the anchor; duration_cast truncates toward zero when Date's unit
// is coarser than the fractional seconds. A calendar trigger is resolved by nextDate in the given
// zone.
std::optional<foundation::Date> nextFiring(const NotificationTrigger& trigger, foundation::Date anchor,
                                          const TimeZone& zone) {
    if (triggerProblem(trigger)) return std::nullopt;
    if (const auto* calendar = std::get_if<CalendarTrigger>(&trigger)) {
        return nextDate(calendar->components, anchor, zone);
    }
    const auto& interval = std::get<IntervalTrigger>(trigger);
    return anchor + std::chrono::duration_cast<foundation::Date::duration>(
                        std::chrono::duration<double>(interval.seconds));
}

NotificationStoreContents readNotificationStore(const std::filesystem::path& file) {
    NotificationStoreContents contents;
    // The two texts go to readDictionaryFile, which uses them for its log lines when the file
    // cannot be read.
    const PropertyListDictionary root =
        foundation::readDictionaryFile(file, log(), {"notification store", "no reminder is pending"});
    contents.pending = decodeList<PendingRecord>(
        root, "pending",
        [](const PropertyListDictionary& entry) -> std::optional<PendingRecord> {
            auto request = decodeRequest(entry);
            auto anchor = dateMember(entry, "anchor");
            if (!request || !anchor) return std::nullopt;
            return PendingRecord{std::move(*request), *anchor};
        },
        file);
    contents.delivered = decodeList<DeliveredRecord>(
        root, "delivered",
        [](const PropertyListDictionary& entry) -> std::optional<DeliveredRecord> {
            auto request = decodeRequest(entry);
            auto date = dateMember(entry, "date");
            if (!request || !date) return std::nullopt;
            std::optional<std::uint32_t> desktopID;
            // Read as a real so that both integer and real stored forms are accepted; only values
            // within the 32-bit unsigned range, 0 to 4294967295, are kept, and anything else
            // leaves the id unset while the record itself stays.
            if (auto id = realMember(entry, "desktop_id"); id && *id >= 0 && *id <= 4294967295.0) {
                desktopID = static_cast<std::uint32_t>(*id);
            }
            return DeliveredRecord{{std::move(*request), *date}, desktopID};
        },
        file);
    return contents;
}

// Both lists are written even when empty. desktop_id is widened to a 64-bit integer, which holds
// every 32-bit unsigned id.
void writeNotificationStore(const std::filesystem::path& file, const NotificationStoreContents& contents) {
    foundation::PropertyListArray pending;
    for (const auto& record : contents.pending) {
        auto entry = encodeRequest(record.request);
        entry["anchor"] = record.anchor;
        pending.emplace_back(std::move(entry));
    }
    foundation::PropertyListArray delivered;
    for (const auto& record : contents.delivered) {
        auto entry = encodeRequest(record.notification.request);
        entry["date"] = record.notification.date;
        if (record.desktopID) entry["desktop_id"] = static_cast<std::int64_t>(*record.desktopID);
        delivered.emplace_back(std::move(entry));
    }
    PropertyListDictionary root;
    root["pending"] = std::move(pending);
    root["delivered"] = std::move(delivered);
    // The data folder may not exist yet on the first write.
    std::filesystem::create_directories(file.parent_path());
    foundation::writePropertyList(file, root);
}

}  // namespace sys::detail
