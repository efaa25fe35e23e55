/*
 * Decodes the emoji catalogue JSON into an EmojiRegistry, refusing the whole document with an
 * EmojiCatalogueError at the first problem. The document must be an object with an "assets" array.
 * Each element is decoded in order by decodeEntry, whose helpers read one required key each, check
 * its type, and name the entry by its index in the message. JSON syntax errors are rethrown as
 * catalogue errors carrying the reader's description.
 */
#include "emoji/emoji_registry.hpp"

#include <limits>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "foundation/json_reading.hpp"

namespace quimbel {

namespace {

using Json = nlohmann::json;

// The value of a required key, or the reason the entry is refused.
const Json& required(const Json& object, const char* key, std::string_view where) {
    auto value = object.find(key);
    // A key that is present with a null value counts as missing.
    if (value == object.end() || value->is_null()) {
        throw EmojiCatalogueError(fmt::format("{} has no \"{}\"", where, key));
    }
    return *value;
}

std::string text(const Json& object, const char* key, std::string_view where) {
    const Json& value = required(object, key, where);
    // A number or any other non-string value refuses the entry; no conversion is tried.
    if (!value.is_string()) throw EmojiCatalogueError(fmt::format("\"{}\" of {} is not a string", key, where));
    return value.get<std::string>();
}

std::vector<std::string> texts(const Json& object, const char* key, std::string_view where) {
    const Json& value = required(object, key, where);
    if (!value.is_array()) throw EmojiCatalogueError(fmt::format("\"{}\" of {} is not an array", key, where));
    std::vector<std::string> items;
    // An empty array is accepted, but a single non-string element refuses the whole entry, not
    // only that keyword.
    for (const Json& item : value) {
        if (!item.is_string()) {
            throw EmojiCatalogueError(fmt::format("\"{}\" of {} holds something that is not a string", key, where));
        }
        items.push_back(item.get<std::string>());
    }
    return items;
}

bool boolean(const Json& object, const char* key, std::string_view where) {
    const Json& value = required(object, key, where);
    if (!value.is_boolean()) throw EmojiCatalogueError(fmt::format("\"{}\" of {} is not true or false", key, where));
    return value.get<bool>();
}

// Only a number written as an integer that fits: 3.0, 3.5, "3" and 2^63 are refused.
std::int64_t integer(const Json& object, const char* key, std::string_view where) {
    const Json& value = required(object, key, where);
    // Non-negative literals are read as unsigned, so 5 goes to the next branch, while -3 is
    // returned here; 9223372036854775808 is unsigned but above the signed maximum and is refused.
    if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<std::int64_t>();
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return static_cast<std::int64_t>(number);
        }
    }
    throw EmojiCatalogueError(fmt::format("\"{}\" of {} is not a 64-bit integer", key, where));
}

Emoji decodeEntry(const Json& entry, std::size_t index) {
    // Messages name the entry by its position, as in "entry 3".
    const std::string where = fmt::format("entry {}", index);
    if (!entry.is_object()) throw EmojiCatalogueError(where + " is not an object");
    const std::string idText = text(entry, "id", where);
    auto id = foundation::UUID::parse(idText);
    // The id is read as text first, so a non-string id and a string that is not a UUID give
    // different messages.
    if (!id) throw EmojiCatalogueError(fmt::format("\"id\" of {} is not a UUID", where));
    // Braced initialisers are evaluated in order, so when several keys are bad the first in the
    // order name, keywords, icon, audio, translator, sort is the one reported.
    return Emoji{
        .id = *id,
        .name = text(entry, "name", where),
        .keywords = texts(entry, "keywords", where),
        .icon = text(entry, "icon", where),
        .audio = text(entry, "audio", where),
        .translator = boolean(entry, "translator", where),
        .sort = integer(entry, "sort", where),
    };
}

}  // namespace

// Every catalogue error has domain EmojiCatalogue and code 1, with the reason after a fixed
// prefix.
EmojiCatalogueError::EmojiCatalogueError(std::string description)
    : foundation::Error("EmojiCatalogue", 1, "The emoji catalogue cannot be read: " + std::move(description)) {}

EmojiRegistry EmojiRegistry::decode(std::string_view json) {
    Json document;
    try {
        document = foundation::parseJSON(json);
    } catch (const foundation::JSONReadingError& error) {
        throw EmojiCatalogueError(error.localizedDescription());
    }
    if (!document.is_object()) throw EmojiCatalogueError("the document is not an object");
    auto assets = document.find("assets");
    if (assets == document.end() || !assets->is_array()) {
        throw EmojiCatalogueError("the document has no \"assets\" array");
    }
    EmojiRegistry registry;
    // Entries are decoded in document order, so the registry keeps the file's order.
    registry.assets.reserve(assets->size());
    for (std::size_t index = 0; index < assets->size(); ++index) {
        registry.assets.push_back(decodeEntry((*assets)[index], index));
    }
    return registry;
}

}  // namespace quimbel
