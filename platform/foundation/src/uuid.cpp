/*
 * Makes random version-4 identifiers from two 64-bit draws of the shared random source. It also
 * reads them back from the 36-character hyphenated form and writes them in that form with
 * uppercase hex digits. Parsing accepts either case.
 */
#include "foundation/uuid.hpp"

#include "foundation/random_source.hpp"

namespace foundation {

namespace {

// Positions of the hyphens in "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX".
bool isHyphenPosition(std::size_t index) { return index == 8 || index == 13 || index == 18 || index == 23; }

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

UUID::UUID() {
    auto& random = RandomSource::shared();
    for (std::size_t half = 0; half < 2; ++half) {
        std::uint64_t bits = random.next();
        for (std::size_t index = 0; index < 8; ++index) {
            // Each draw fills eight bytes from its least significant byte up, so byte 0 holds bits
            // 0–7 of the first draw and byte 8 those of the second.
            bytes_[half * 8 + index] = static_cast<std::uint8_t>(bits >> (8 * index));
        }
    }
    // Keeping the low nibble and forcing the high one to 4 makes the thirteenth hex digit of
    // uuidString always "4".
    bytes_[6] = static_cast<std::uint8_t>((bytes_[6] & 0x0F) | 0x40);  // version 4
    bytes_[8] = static_cast<std::uint8_t>((bytes_[8] & 0x3F) | 0x80);  // RFC 4122 variant
}

std::optional<UUID> UUID::parse(std::string_view text) {
    if (text.size() != 36) return std::nullopt;
    std::array<std::uint8_t, 16> bytes{};
    std::size_t digit = 0;
    for (std::size_t index = 0; index < text.size(); ++index) {
        if (isHyphenPosition(index)) {
            if (text[index] != '-') return std::nullopt;
            continue;
        }
        int value = hexValue(text[index]);
        if (value < 0) return std::nullopt;
        // Two digits make one byte, the first as its high nibble: "3f" gives 0x03 and then 0x3F.
        // The hyphen positions are skipped, so 32 digits fill all 16 bytes.
        bytes[digit / 2] = static_cast<std::uint8_t>(bytes[digit / 2] << 4 | value);
        ++digit;
    }
    return UUID(bytes);
}

std::string UUID::uuidString() const {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(36);
    for (std::size_t index = 0; index < bytes_.size(); ++index) {
        // Hyphens before bytes 4, 6, 8 and 10 give the 8-4-4-4-12 grouping that parse checks.
        if (index == 4 || index == 6 || index == 8 || index == 10) text += '-';
        text += kHex[bytes_[index] >> 4];
        text += kHex[bytes_[index] & 0x0F];
    }
    return text;
}

}  // namespace foundation
