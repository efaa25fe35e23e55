/*
 * Chooses the translator workflow from the config, the device model and the system's major
 * version. A forced basic flag wins outright; otherwise the device and the OS each count as
 * reliable when the config lists them, both reliable gives advanced, neither gives basic, and a
 * split is settled by a random draw against the config's unstable-user ratio. Each step is logged,
 * and the model name is logged and matched only when it is well-formed UTF-8.
 */
#include "app/application_mode.hpp"

#include <algorithm>
#include <cstdint>
#include <string>

#include "config/config.hpp"
#include "foundation/logger.hpp"
#include "foundation/random_source.hpp"
#include "foundation/system_info.hpp"
#include "registry/registry.hpp"

namespace quimbel {

namespace {

// Drawing among 2^53 values lets each one map exactly onto a double in [0, 1).
constexpr std::uint64_t kTwoToThe53 = std::uint64_t{1} << 53;

const foundation::Logger& log() {
    static const foundation::Logger logger("Quimbel", "ApplicationMode");
    return logger;
}

// Well-formed UTF-8: no stray continuation bytes, overlong forms, surrogates or code points
// beyond U+10FFFF.
bool isUTF8(std::string_view bytes) {
    // Example: 0xC3 0xA9 has length 2 and decodes to (0x03 << 6) | 0x29 = 0xE9, at least 0x80, so
    // it passes; 0xE0 0x80 0x80 decodes to 0, below 0x800, and fails as overlong.
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        std::size_t length;
        std::uint32_t codePoint;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            codePoint = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            codePoint = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            codePoint = lead & 0x07;
        } else {
            return false;
        }
        // A sequence cut off by the end of the input fails.
        if (i + length > bytes.size()) return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            codePoint = (codePoint << 6) | (next & 0x3F);
        }
        const std::uint32_t smallest = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
        if (codePoint < smallest || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) return false;
        i += length;
    }
    return true;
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
    // A model name that is not UTF-8 is logged as unrecognized and counts as unreliable.
    bool deviceReliable = false;
    std::string device = "unrecognized";
    if (isUTF8(machine)) {
        device = machine;
        const auto devices = config()->supportedAdvancedTranslationDevices();
        deviceReliable = std::find(devices.begin(), devices.end(), machine) != devices.end();
    }
    log().debug("Device: %s, weight: %s", device, weight(deviceReliable));

    const long osVersion = foundation::SystemInfo::osMajorVersion();
    const auto versions = config()->stableTranslationIOSVersions();
    // The version is widened to 64 bits to compare with the elements of the config's list.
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
    // Example: with a ratio of 0.3, draws giving x below 0.3 take basic, so about 30% of split
    // cases go basic; since x stays below 1, a ratio of 0 always gives advanced and a ratio of 1
    // always gives basic.
    const double x = static_cast<double>(k) / static_cast<double>(kTwoToThe53);
    const double ratio = config()->basicTranslationUnstableUserRatio();
    const ApplicationMode mode = x < ratio ? basic : advanced;  // a ratio that is not a number gives advanced
    log().debug("Using %s workflow per fraction", mode.name());
    return mode;
}

}  // namespace quimbel
