#include "foundation/user_defaults.hpp"

#include <memory>

#include "file_io.hpp"
#include "property_list_xml.hpp"
#include "foundation/dictionary_file.hpp"
#include "foundation/file_manager.hpp"
#include "foundation/logger.hpp"

namespace foundation {

namespace {

const Logger& logger() {
    // Never destroyed: other threads may still use it while the process exits.
    static const Logger& log = *new Logger("Foundation", "UserDefaults");
    return log;
}

struct StandardInstance {
    std::mutex mutex;
    std::unique_ptr<UserDefaults> defaults;
};

StandardInstance& standardInstance() {
    // Never destroyed: other threads may still use it while the process exits.
    static StandardInstance& instance = *new StandardInstance();
    return instance;
}

}  // namespace

UserDefaults::UserDefaults(std::filesystem::path file) : file_(std::move(file)) {
    std::lock_guard lock(mutex_);
    load();
}

UserDefaults& UserDefaults::standard() {
    auto& instance = standardInstance();
    std::lock_guard lock(instance.mutex);
    if (!instance.defaults) {
        instance.defaults = std::make_unique<UserDefaults>(FileManager::defaultManager().applicationDataDirectory() /
                                                           "preferences.plist");
    }
    return *instance.defaults;
}

void UserDefaults::resetStandard(const std::filesystem::path& file) {
    auto& instance = standardInstance();
    std::lock_guard lock(instance.mutex);
    if (!instance.defaults) {
        instance.defaults = std::make_unique<UserDefaults>(file);
        return;
    }
    // The same object keeps serving, so references callers hold stay valid.
    auto& defaults = *instance.defaults;
    std::lock_guard valuesLock(defaults.mutex_);
    defaults.file_ = file;
    defaults.values_.clear();
    defaults.load();
}

// Reads the file into values_; the caller holds mutex_. A file that exists but cannot be read
// as a dictionary is reported, moved aside so no later write replaces it, and treated as empty.
void UserDefaults::load() {
    values_ = readDictionaryFile(file_, logger(), {"preferences", "starting with empty preferences"});
}

// Applies one change and writes the whole file. A value the file cannot represent is refused
// (it would make every later save fail); a failed write keeps the change for this run.
void UserDefaults::store(const std::string& key, std::optional<PropertyListValue> value) {
    std::lock_guard lock(mutex_);
    PropertyListDictionary updated = values_;
    if (value) {
        updated.insert_or_assign(key, std::move(*value));
    } else if (updated.erase(key) == 0) {
        return;
    }
    std::string xml;
    try {
        xml = detail::propertyListXml(PropertyListValue(updated));
    } catch (const Error& failure) {
        logger().error("Could not store the value for %s: %@", key, failure);
        return;
    }
    values_ = std::move(updated);
    try {
        if (file_.has_parent_path()) std::filesystem::create_directories(file_.parent_path());
        detail::writeFileAtomically(file_, xml);
    } catch (const std::filesystem::filesystem_error& failure) {
        logger().error("Could not save preferences: %@", failure);
    } catch (const Error& failure) {
        logger().error("Could not save preferences: %@", failure);
    }
}

namespace {

template <typename T>
const T* valueOf(const PropertyListDictionary& values, const std::string& key) {
    auto entry = values.find(key);
    if (entry == values.end()) return nullptr;
    return std::get_if<T>(&entry->second.storage());
}

}  // namespace

bool UserDefaults::boolean(const std::string& key) const {
    std::lock_guard lock(mutex_);
    auto* value = valueOf<bool>(values_, key);
    return value ? *value : false;
}

std::int64_t UserDefaults::integer(const std::string& key) const {
    std::lock_guard lock(mutex_);
    auto* value = valueOf<std::int64_t>(values_, key);
    return value ? *value : 0;
}

double UserDefaults::real(const std::string& key) const {
    std::lock_guard lock(mutex_);
    auto* value = valueOf<double>(values_, key);
    return value ? *value : 0.0;
}

std::optional<std::string> UserDefaults::string(const std::string& key) const {
    std::lock_guard lock(mutex_);
    auto* value = valueOf<std::string>(values_, key);
    return value ? std::optional<std::string>(*value) : std::nullopt;
}

std::optional<Data> UserDefaults::data(const std::string& key) const {
    std::lock_guard lock(mutex_);
    auto* value = valueOf<Data>(values_, key);
    return value ? std::optional<Data>(*value) : std::nullopt;
}

std::optional<PropertyListValue> UserDefaults::object(const std::string& key) const {
    std::lock_guard lock(mutex_);
    auto entry = values_.find(key);
    if (entry == values_.end()) return std::nullopt;
    return entry->second;
}

void UserDefaults::set(const std::string& key, bool value) { store(key, PropertyListValue(value)); }
void UserDefaults::set(const std::string& key, std::int64_t value) { store(key, PropertyListValue(value)); }
void UserDefaults::set(const std::string& key, double value) { store(key, PropertyListValue(value)); }
void UserDefaults::set(const std::string& key, const std::string& value) { store(key, PropertyListValue(value)); }
void UserDefaults::set(const std::string& key, const Data& value) { store(key, PropertyListValue(value)); }
void UserDefaults::set(const std::string& key, const PropertyListValue& value) { store(key, value); }
void UserDefaults::remove(const std::string& key) { store(key, std::nullopt); }

}  // namespace foundation
