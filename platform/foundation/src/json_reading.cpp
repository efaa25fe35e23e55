#include "foundation/json_reading.hpp"

#include <fmt/format.h>

namespace foundation {

JSONReadingError::JSONReadingError(std::string description)
    : Error("Foundation.JSON", 1, std::move(description)) {}

nlohmann::json parseJSON(std::string_view text) {
    // The parser reads iteratively; it is told to stop before an array or object that would
    // open one level too many.
    const nlohmann::json::parser_callback_t limitDepth = [](int depth, nlohmann::json::parse_event_t event,
                                                             nlohmann::json&) {
        const bool opens = event == nlohmann::json::parse_event_t::object_start ||
                           event == nlohmann::json::parse_event_t::array_start;
        if (opens && static_cast<std::size_t>(depth) >= kMaximumJSONDepth) {
            throw JSONReadingError(fmt::format("nested deeper than {} levels", kMaximumJSONDepth));
        }
        return true;
    };
    try {
        return nlohmann::json::parse(text.begin(), text.end(), limitDepth);
    } catch (const nlohmann::json::exception& error) {
        throw JSONReadingError(std::string("not valid JSON: ") + error.what());
    }
}

}  // namespace foundation
