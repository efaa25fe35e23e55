#include "foundation/json_reading.hpp"

#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "file_io.hpp"
#include "foundation/logger.hpp"

namespace foundation {

namespace {

using Json = nlohmann::json;

// Builds the document from the parser's events, as the library's own builder does, and refuses
// the array or object that would open one level too many. Each event costs the same whatever
// came before it, so the whole parse is linear in the text's length. (The library's callback
// parser, the other way to limit the depth, rescans the enclosing container each time an object
// ends, which is quadratic in the number of members.)
class DepthLimitedBuilder {
public:
    bool null() { return add(nullptr); }
    bool boolean(bool value) { return add(value); }
    bool number_integer(Json::number_integer_t value) { return add(value); }
    bool number_unsigned(Json::number_unsigned_t value) { return add(value); }
    bool number_float(Json::number_float_t value, const Json::string_t&) { return add(value); }
    bool string(Json::string_t& value) { return add(std::move(value)); }
    bool binary(Json::binary_t& value) { return add(std::move(value)); }  // not in JSON text

    bool start_object(std::size_t) { return open(Json::value_t::object); }
    bool key(Json::string_t& name) {
        member_ = &(*open_.back())[name];  // a repeated name keeps its last value
        return true;
    }
    bool end_object() { return close(); }
    bool start_array(std::size_t) { return open(Json::value_t::array); }
    bool end_array() { return close(); }

    bool parse_error(std::size_t, const std::string&, const Json::exception& error) {
        throw JSONReadingError(std::string("not valid JSON: ") + error.what());
    }

    Json take() { return std::move(root_); }

private:
    // Places a value in the innermost open container (or at the root) and answers where it is.
    Json* place(Json&& value) {
        if (open_.empty()) {
            root_ = std::move(value);
            return &root_;
        }
        Json& container = *open_.back();
        if (container.is_array()) {
            container.emplace_back(std::move(value));
            return &container.back();
        }
        *member_ = std::move(value);
        return member_;
    }
    bool add(Json&& value) {
        place(std::move(value));
        return true;
    }
    // Only the innermost open container grows, so the places of the open ones stay valid.
    bool open(Json::value_t type) {
        if (open_.size() >= kMaximumJSONDepth) {
            throw JSONReadingError(fmt::format("nested deeper than {} levels", kMaximumJSONDepth));
        }
        open_.push_back(place(Json(type)));
        return true;
    }
    bool close() {
        open_.pop_back();
        return true;
    }

    Json root_;
    std::vector<Json*> open_;  // the open arrays and objects, outermost first
    Json* member_ = nullptr;   // where the value after the last key goes
};

}  // namespace

JSONReadingError::JSONReadingError(std::string description)
    : Error("Foundation.JSON", 1, std::move(description)) {}

nlohmann::json parseJSON(std::string_view text) {
    DepthLimitedBuilder builder;
    try {
        Json::sax_parse(text.begin(), text.end(), &builder);
    } catch (const Json::exception& error) {
        throw JSONReadingError(std::string("not valid JSON: ") + error.what());
    }
    return builder.take();
}

std::optional<std::string> readJSONDocumentFile(const std::filesystem::path& file) {
    std::error_code error;
    auto text = detail::readFile(file, error, kMaximumJSONDocumentBytes);
    if (!text) {
        static const Logger& log = *new Logger("Foundation", "Bundle");  // kept until exit
        log.error("Ignoring the document %s: %s", file.string(), detail::readFailureText(error, kMaximumJSONDocumentBytes));
    }
    return text;
}

}  // namespace foundation
