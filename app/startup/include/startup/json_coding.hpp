#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "foundation/property_list.hpp"

namespace quimbel {

// The JSON conventions start-up files in the registry: member names in snake_case on the
// wire and lowerCamelCase in the program, dates as ISO-8601 text.
struct JSONEncoder {
    // Every object member name of `value`, at any depth, converted to snake_case.
    std::string encode(const nlohmann::json& value) const;
    // "2024-03-30T10:30:00Z".
    static std::string encodeDate(foundation::Date date);
};

struct JSONDecoder {
    // The document with every object member name converted from snake_case; throws
    // nlohmann::json::parse_error for text that is not JSON.
    nlohmann::json decode(std::string_view text) const;
    // An ISO-8601 date with a time zone ("2024-03-30T11:30:00+01:00", "…Z"); none otherwise.
    static std::optional<foundation::Date> decodeDate(std::string_view text);
};

// "userID" → "user_id", "myURLValue" → "my_url_value".
std::string snakeCase(std::string_view name);
// "user_id" → "userId"; leading and trailing underscores are kept.
std::string camelCaseFromSnakeCase(std::string_view name);

}  // namespace quimbel
