#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "foundation/property_list.hpp"

namespace foundation {

// Small persisted settings, kept as a property list "preferences.plist" in the app's data
// folder. Every change is written at once, to a temporary file renamed over the old one, so a
// crash mid-write keeps the previous values. A damaged or unreadable file (see
// readDictionaryFile: the property-list reader's size and nesting limits apply) is reported
// once, moved aside to "preferences.plist.damaged-<time>" and treated as empty. A value the file cannot hold (a date
// outside 1933 to 2069) is refused with an error log. Safe to use from any thread.
class UserDefaults {
public:
    explicit UserDefaults(std::filesystem::path file);

    // The app's defaults in the app's data folder.
    static UserDefaults& standard();
    // Tests point the standard defaults at another file.
    static void resetStandard(const std::filesystem::path& file);

    // Readings of a missing key or of a value of another type give false, 0, 0.0 or empty.
    bool boolean(const std::string& key) const;
    std::int64_t integer(const std::string& key) const;
    double real(const std::string& key) const;
    std::optional<std::string> string(const std::string& key) const;
    std::optional<Data> data(const std::string& key) const;
    std::optional<PropertyListValue> object(const std::string& key) const;

    void set(const std::string& key, bool value);
    void set(const std::string& key, std::int64_t value);
    void set(const std::string& key, int value) { set(key, std::int64_t{value}); }
    void set(const std::string& key, double value);
    void set(const std::string& key, const std::string& value);
    void set(const std::string& key, const char* value) { set(key, std::string(value)); }
    void set(const std::string& key, const Data& value);
    void set(const std::string& key, const PropertyListValue& value);
    void remove(const std::string& key);

    const std::filesystem::path& file() const { return file_; }

private:
    void store(const std::string& key, std::optional<PropertyListValue> value);
    void load();

    std::filesystem::path file_;
    mutable std::mutex mutex_;
    PropertyListDictionary values_;
};

}  // namespace foundation
