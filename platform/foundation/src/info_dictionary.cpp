/*
 * Reads typed values out of a property-list dictionary. A missing key gives nothing and logs
 * nothing. A value of the wrong type also gives nothing, but logs one error for each key and
 * needed type, however often that value is read.
 */
#include "foundation/info_dictionary.hpp"

#include <mutex>
#include <set>
#include <utility>

#include "foundation/logger.hpp"

namespace foundation {

namespace {

void reportWrongType(const std::string& key, const std::string& needed) {
    // Never destroyed: other threads may still read Info values while the process exits.
    static auto& mutex = *new std::mutex;
    static auto& reported = *new std::set<std::pair<std::string, std::string>>;
    static const auto& log = *new Logger("Foundation", "Bundle");
    {
        std::lock_guard lock(mutex);
        // emplace answers false when the pair is already in the set, so each key and expected type
        // is logged at most once. The error itself is written after the lock is released.
        if (!reported.emplace(key, needed).second) return;
    }
    log.error("Ignoring the Info value %s: it must be %s", key, needed);
}

}  // namespace

std::optional<std::string> readInfoText(const PropertyListDictionary& info, const std::string& key) {
    auto entry = info.find(key);
    if (entry == info.end()) return std::nullopt;
    if (const auto* text = entry->second.text()) return *text;
    reportWrongType(key, "text");
    return std::nullopt;
}

std::optional<double> readInfoNumber(const PropertyListDictionary& info, const std::string& key) {
    auto entry = info.find(key);
    if (entry == info.end()) return std::nullopt;
    if (const auto* real = entry->second.real()) return *real;
    // An integer counts as a number and is widened to double, so 3 reads as 3.0.
    if (const auto* integer = entry->second.integer()) return static_cast<double>(*integer);
    reportWrongType(key, "a number");
    return std::nullopt;
}

}  // namespace foundation
