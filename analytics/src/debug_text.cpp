/*
 * Builds the log's text for parameter values: texts become double-quoted literals with escapes,
 * integers are written in decimal, and doubles go through foundation::doubleText.
 */
#include "debug_text.hpp"

#include <fmt/format.h>

#include "foundation/formatting.hpp"

namespace common {

std::string quotedText(std::string_view text) {
    std::string quoted = "\"";
    for (const char c : text) {
        switch (c) {
            case '\0': quoted += "\\0"; break;
            case '\t': quoted += "\\t"; break;
            case '\n': quoted += "\\n"; break;
            case '\r': quoted += "\\r"; break;
            case '"': quoted += "\\\""; break;
            case '\'': quoted += "\\'"; break;
            case '\\': quoted += "\\\\"; break;
            default:
                if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
                    quoted += fmt::format("\\u{{{:x}}}", static_cast<unsigned char>(c));
                } else {
                    quoted += c;  // bytes of other characters pass unchanged
                }
        }
    }
    quoted += '"';
    return quoted;
}

std::string debugText(const AnalyticsValue& value) {
    if (const auto* text = std::get_if<std::string>(&value)) return quotedText(*text);
    if (const auto* integer = std::get_if<std::int64_t>(&value)) return std::to_string(*integer);
    // The variant has three alternatives, so after the text and integer checks only double
    // remains.
    return foundation::doubleText(std::get<double>(value));
}

}  // namespace common
