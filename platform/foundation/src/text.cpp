#include "foundation/text.hpp"

#include <cstddef>
#include <cstdint>

namespace foundation {

namespace {

// The length of the well-formed UTF-8 sequence at the start of `bytes`, with its code point;
// 0 when there is none.
std::size_t sequenceAt(std::string_view bytes, std::uint32_t& codePoint) {
    const auto lead = static_cast<unsigned char>(bytes[0]);
    std::size_t length;
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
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
        return 0;
    }
    if (length > bytes.size()) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(bytes[k]);
        if ((next & 0xC0) != 0x80) return 0;
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    const std::uint32_t smallest = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
    if (codePoint < smallest || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) return 0;
    return length;
}

// Characters a terminal or a log viewer acts on instead of showing: C0, DEL and C1 controls;
// the line and paragraph separators, which break a line; the bidirectional marks, embeddings,
// overrides and isolates, which reorder the text that follows them. The backslash too, so that
// an escape in the input cannot pass for one of ours.
bool isActedOn(std::uint32_t codePoint) {
    return codePoint < 0x20 || (codePoint >= 0x7F && codePoint <= 0x9F) || codePoint == '\\' ||
           codePoint == 0x061C || codePoint == 0x200E || codePoint == 0x200F ||
           (codePoint >= 0x2028 && codePoint <= 0x202E) || (codePoint >= 0x2066 && codePoint <= 0x2069);
}

}  // namespace

std::string escapedForLog(std::string_view bytes) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size());
    while (!bytes.empty()) {
        std::uint32_t codePoint = 0;
        std::size_t length = sequenceAt(bytes, codePoint);
        if (length > 0 && !isActedOn(codePoint)) {
            text.append(bytes.substr(0, length));
        } else {
            // A whole sequence acted on, or one stray byte.
            if (length == 0) length = 1;
            for (std::size_t k = 0; k < length; ++k) {
                const auto byte = static_cast<unsigned char>(bytes[k]);
                text += "\\x";
                text += kHex[byte >> 4];
                text += kHex[byte & 0x0F];
            }
        }
        bytes.remove_prefix(length);
    }
    return text;
}

bool isValidUTF8(std::string_view bytes) {
    while (!bytes.empty()) {
        std::uint32_t codePoint = 0;
        const std::size_t length = sequenceAt(bytes, codePoint);
        if (length == 0) return false;
        bytes.remove_prefix(length);
    }
    return true;
}

}  // namespace foundation
