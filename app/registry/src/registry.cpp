/*
 * Implements the registry's locked storage, the fatal reports for a missing or wrongly typed
 * entry, and the process-wide instance.
 */
#include "registry/registry.hpp"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace common {

void Registry::store(std::string key, std::any box) {
    std::any previous;
    {
        std::unique_lock lock(mutex_);
        // try_emplace makes an empty entry for a new key, so one exchange covers both a first
        // registration and a replacement.
        auto [entry, inserted] = objects_.try_emplace(std::move(key));
        previous = std::exchange(entry->second, std::move(box));
    }
    // The replaced service is released outside the lock: its destructor may use the registry.
}

void Registry::missingService(std::string_view type) {
    std::fprintf(stderr, "Registry: no service is registered as %.*s\n", static_cast<int>(type.size()), type.data());
    std::abort();
}

void Registry::mistypedService(std::string_view type) {
    std::fprintf(stderr, "Registry: the service registered as %.*s is not a %.*s\n", static_cast<int>(type.size()),
                 type.data(), static_cast<int>(type.size()), type.data());
    std::abort();
}

Registry& sharedRegistry() {
    // The instance is allocated and never deleted, so it survives static destruction and stays
    // usable until the process ends.
    static Registry* const registry = new Registry();
    return *registry;
}

}  // namespace common
