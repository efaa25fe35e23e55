#pragma once

// Internal: the two property-list formats read into values. Each parser takes the whole file,
// works in time linear in its size and refuses, instead of recursing without bound, values
// nested deeper than kMaximumPropertyListDepth.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/property_list.hpp"

namespace foundation::detail {

// The value, or why the bytes are not a property list (for the log).
struct ParsedPropertyList {
    std::optional<PropertyListValue> value;
    std::string problem;
};

// "<?xml …?><plist version="1.0">…</plist>".
ParsedPropertyList parseXmlPropertyList(std::string_view bytes);
// "bplist00…" with its offset table and trailer.
ParsedPropertyList parseBinaryPropertyList(std::string_view bytes);

// Shared by the two parsers.

// Why bytes were refused; thrown inside a parser and caught at its top.
struct MalformedPropertyList {
    std::string problem;
};
[[noreturn]] void refuseMalformed(std::string problem);

void appendUtf8(std::string& text, std::uint32_t codePoint);

// The date of an ISO-8601 text "2020-01-02T03:04:05Z" (fractions of a second allowed); none for
// another text or a date the clock cannot hold.
std::optional<Date> dateFromIso8601(std::string_view text);
// The date `seconds` after 2001-01-01 00:00:00 UTC; none when the clock cannot hold it.
std::optional<Date> dateFromReferenceSeconds(double seconds);

}  // namespace foundation::detail
