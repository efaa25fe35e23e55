#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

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

// Reads a property list file (XML or binary). Empty when the file is missing or malformed.
std::optional<PropertyListValue> readPropertyList(const std::filesystem::path& file);
// Parses property list bytes (XML or binary). Empty when they are malformed.
std::optional<PropertyListValue> parsePropertyList(const std::string& bytes);

// Writes a property list as XML atomically: a temporary file beside the target, flushed and
// renamed over it, so a crash never leaves a half-written file. Throws foundation::Error.
void writePropertyList(const std::filesystem::path& file, const PropertyListValue& value);

}  // namespace foundation
