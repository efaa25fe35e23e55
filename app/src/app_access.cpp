/*
 * Decides the wording lock by comparing the bundle's short version string with the config's gate
 * version.
 */
#include "app/app_access.hpp"

#include "config/config.hpp"
#include "foundation/bundle.hpp"
#include "registry/registry.hpp"

namespace quimbel {

std::optional<std::string> AppAccess::appVersion() const {
    return foundation::Bundle::main().infoString("CFBundleShortVersionString");
}

bool AppAccess::locked() {
    const auto version = common::sharedRegistry().resolve<AppAccess>().appVersion();
    // A bundle without the version string is never locked; otherwise only an exact match of the
    // two strings locks.
    return version && *version == common::sharedRegistry().resolve<common::Config>()->featureGateVersion();
}

}  // namespace quimbel
