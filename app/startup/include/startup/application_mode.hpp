#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

namespace quimbel {

// The translation workflow the translator tab runs: `basic` (sound only) or `advanced`
// (movie, speech recognition, composed result videos). Used like an enumeration:
// ApplicationMode::basic, switch (mode), mode == ApplicationMode::advanced.
class ApplicationMode {
public:
    enum Value : std::uint8_t { basic, advanced };

    constexpr ApplicationMode(Value value) : value_(value) {}
    constexpr operator Value() const { return value_; }

    // "basic" or "advanced".
    std::string_view name() const;

    // Chooses afresh on every call, from the configuration (resolved from the registry), the
    // machine's model and OS version and, when those two disagree, a draw from the random
    // source; logs each step at debug level (category "ApplicationMode"):
    // 1. "EnforceBasicTranslation" set: basic.
    // 2. The device is reliable when its model (uname's machine field, read as UTF-8; a model
    //    that is not UTF-8 is "unrecognized" and unreliable) is on the trusted device list.
    // 3. The OS is reliable when its major version is on the stable version list.
    // 4. Both reliable: advanced; neither: basic; one: basic when k / 2^53 is below the
    //    configured unstable-user ratio, k drawn uniformly from 0 to 2^53 inclusive.
    static ApplicationMode current();

private:
    Value value_;
};

}  // namespace quimbel

template <>
struct std::hash<quimbel::ApplicationMode> {
    std::size_t operator()(quimbel::ApplicationMode mode) const noexcept {
        return std::hash<int>()(static_cast<int>(static_cast<quimbel::ApplicationMode::Value>(mode)));
    }
};
