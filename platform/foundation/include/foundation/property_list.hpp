#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "foundation/error.hpp"

namespace foundation {

class PropertyListValue;

using PropertyListArray = std::vector<PropertyListValue>;
using PropertyListDictionary = std::map<std::string, PropertyListValue>;
using Date = std::chrono::system_clock::time_point;
using Data = std::vector<std::uint8_t>;

// One value of a property list: text, Boolean, integer, real, date, data, array or dictionary.
class PropertyListValue {
public:
    using Storage = std::variant<std::string, bool, std::int64_t, double, Date, Data,
                                 std::shared_ptr<const PropertyListArray>,
                                 std::shared_ptr<const PropertyListDictionary>>;

    PropertyListValue() : storage_(std::string{}) {}
    PropertyListValue(std::string text) : storage_(std::move(text)) {}
    PropertyListValue(const char* text) : storage_(std::string(text)) {}
    PropertyListValue(bool value) : storage_(value) {}
    PropertyListValue(int value) : storage_(std::int64_t{value}) {}
    PropertyListValue(std::int64_t value) : storage_(value) {}
    PropertyListValue(double value) : storage_(value) {}
    PropertyListValue(Date value) : storage_(value) {}
    PropertyListValue(Data value) : storage_(std::move(value)) {}
    PropertyListValue(PropertyListArray value);
    PropertyListValue(PropertyListDictionary value);

    const std::string* text() const { return std::get_if<std::string>(&storage_); }
    const bool* boolean() const { return std::get_if<bool>(&storage_); }
    const std::int64_t* integer() const { return std::get_if<std::int64_t>(&storage_); }
    const double* real() const { return std::get_if<double>(&storage_); }
    const Date* date() const { return std::get_if<Date>(&storage_); }
    const Data* data() const { return std::get_if<Data>(&storage_); }
    const PropertyListArray* array() const;
    const PropertyListDictionary* dictionary() const;

    const Storage& storage() const { return storage_; }
    bool operator==(const PropertyListValue& other) const;

private:
    Storage storage_;
};

// Property lists come from outside (preferences, permission answers, the bundle's lists), so
// their reading has limits: a file larger than kMaximumPropertyListBytes, or values nested
// (arrays and dictionaries inside each other) deeper than kMaximumPropertyListDepth, are damaged
// input. Reading takes time linear in the file's size.
inline constexpr std::size_t kMaximumPropertyListBytes = 16 * 1024 * 1024;
inline constexpr std::size_t kMaximumPropertyListDepth = 512;

// Why a property-list file gave no value. The description is "<file>: <problem>".
class PropertyListFileError : public Error {
public:
    enum Code {
        missing = 1,  // no such file
        unreadable,   // not a regular file (a folder, a FIFO, a device), or no permission to read it
        damaged,      // malformed, nested too deeply or larger than the limit
    };
    PropertyListFileError(Code code, const std::filesystem::path& file, std::string problem);
    Code reason() const { return static_cast<Code>(code()); }
    // What is wrong, without the file's name: "values nested deeper than 512 levels".
    const std::string& problem() const { return problem_; }

private:
    std::string problem_;
};

// Reads a property-list file (XML or binary); throws PropertyListFileError.
PropertyListValue loadPropertyList(const std::filesystem::path& file);
// The same, but empty for any file that cannot be read.
std::optional<PropertyListValue> readPropertyList(const std::filesystem::path& file);
// Parses property-list bytes (XML or binary). Empty when they are malformed, nested too deeply
// or larger than the limit.
std::optional<PropertyListValue> parsePropertyList(std::string_view bytes);

// Writes a property list as XML atomically: a temporary file beside the target, flushed and
// renamed over it, so a crash never leaves a half-written file. Throws foundation::Error, also
// for values nested deeper than kMaximumPropertyListDepth.
void writePropertyList(const std::filesystem::path& file, const PropertyListValue& value);

}  // namespace foundation
