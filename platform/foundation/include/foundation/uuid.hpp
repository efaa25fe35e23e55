#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace foundation {

// A random (version 4) UUID; its text form is the canonical upper-case one.
class UUID {
public:
    UUID();  // a new random UUID from RandomSource::shared()
    static std::optional<UUID> parse(std::string_view text);  // either letter case

    std::string uuidString() const;
    const std::array<std::uint8_t, 16>& bytes() const { return bytes_; }
    auto operator<=>(const UUID&) const = default;

private:
    explicit UUID(std::array<std::uint8_t, 16> bytes) : bytes_(bytes) {}
    std::array<std::uint8_t, 16> bytes_{};
};

}  // namespace foundation
