#pragma once

#include <any>
#include <memory>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include "registry/type_name.hpp"

namespace common {

// How a service of type T is kept and handed out. A polymorphic type (an interface such as
// Config, or an object with its own identity such as an actor) is an object service: the
// registry holds one shared object and every resolve returns that same object. Any other type
// (the Info dictionary, AppAccess) is a value service: the registry keeps a copy and every
// resolve returns a copy of it.
template <typename T>
using ServiceHandle = std::conditional_t<std::is_polymorphic_v<T>, std::shared_ptr<T>, T>;

// The service locator of the program. Start-up files each process-wide service under the type
// through which the rest of the program uses it; everything else resolves it at the moment of
// use. A service filed under an interface is found only through that interface: a
// VolumeControl filed as DeviceVolume is not found as VolumeControl.
//
// Resolving a type that has no entry is a programming error: the program stops with a message
// that names the type. Registering and resolving are safe from any thread.
class Registry {
public:
    Registry() = default;
    Registry(const Registry&) = delete;
    Registry& operator=(const Registry&) = delete;

    // Files `service` under T, replacing an earlier entry for T.
    template <typename T>
    void registerService(ServiceHandle<T> service) {
        store(std::string(typeName<T>()), std::any(std::move(service)));
    }

    // The service filed under T.
    template <typename T>
    ServiceHandle<T> resolve() const {
        constexpr std::string_view name = typeName<T>();
        std::shared_lock lock(mutex_);
        auto entry = objects_.find(std::string(name));
        if (entry == objects_.end()) missingService(name);
        const auto* service = std::any_cast<ServiceHandle<T>>(&entry->second);
        if (service == nullptr) mistypedService(name);
        return *service;
    }

private:
    void store(std::string key, std::any box);
    [[noreturn]] static void missingService(std::string_view type);
    [[noreturn]] static void mistypedService(std::string_view type);

    mutable std::shared_mutex mutex_;
    std::unordered_map<std::string, std::any> objects_;
};

// The one registry of the process, made on first use and never released.
Registry& sharedRegistry();

}  // namespace common
