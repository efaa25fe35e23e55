/*
 * Picks the translation workflow afresh on each call. A configuration override comes first; then
 * the device model and the OS major version are checked against configured lists, and a weighted
 * random draw is made only when exactly one of the two is trusted. Every lookup resolves Config
 * from the registry, so start-up must have filed it before this is called.
 */
#include "startup/application_mode.hpp"

#include <algorithm>
#include <cstdint>
#include <string>

#include "config/config.hpp"
#include "foundation/logger.hpp"
#include "foundation/random_source.hpp"
#include "foundation/system_info.hpp"
#include "foundation/text.hpp"
#include "registry/registry.hpp"

namespace quimbel {

namespace {

// Every integer up to 2^53 is exact as a double, so k / 2^53 is an exact fraction from 0 to 1.
constexpr std::uint64_t kTwoToThe53 = std::uint64_t{1} << 53;

const foundation::Logger& log() {
    static const foundation::Logger logger("Quimbel", "ApplicationMode");
    return logger;
}

const char* weight(bool reliable) { return reliable ? "reliable" : "unreliable"; }

}  // namespace

std::string_view ApplicationMode::name() const { return value_ == basic ? "basic" : "advanced"; }

ApplicationMode ApplicationMode::current() {
    auto config = [] { return common::sharedRegistry().resolve<common::Config>(); };
    if (config()->enforceBasicTranslation()) {
        log().debug("Using forced basic workflow");
        return basic;
    }

    const std::string machine = foundation::SystemInfo::machine();
    bool deviceReliable = false;
    // A model that is not valid UTF-8 is logged as "unrecognized" and never compared with the
    // list.
    std::string device = "unrecognized";
    if (foundation::isValidUTF8(machine)) {
        device = machine;
        const auto devices = config()->supportedAdvancedTranslationDevices();
        deviceReliable = std::find(devices.begin(), devices.end(), machine) != devices.end();
    }
    log().debug("Device: %s, weight: %s", device, weight(deviceReliable));

    const long osVersion = foundation::SystemInfo::osMajorVersion();
    const auto versions = config()->stableTranslationIOSVersions();
    const bool osReliable = std::find(versions.begin(), versions.end(), std::int64_t{osVersion}) != versions.end();
    log().debug("OS: %ld, weight: %s", osVersion, weight(osReliable));

    if (deviceReliable && osReliable) {
        log().debug("Using advanced workflow");
        return advanced;
    }
    if (!deviceReliable && !osReliable) {
        log().debug("Using basic workflow");
        return basic;
    }
    const std::uint64_t k = foundation::RandomSource::shared().uniform(kTwoToThe53);
    const double x = static_cast<double>(k) / static_cast<double>(kTwoToThe53);
    const double ratio = config()->basicTranslationUnstableUserRatio();
    // Worked example: with ratio 0.25 and one reliable side, k below 2^51 gives basic, so about a
    // quarter of such launches run basic; a ratio of 0 always gives advanced.
    const ApplicationMode mode = x < ratio ? basic : advanced;  // a ratio that is not a number gives advanced
    log().debug("Using %s workflow per fraction", mode.name());
    return mode;
}

}  // namespace quimbel
