#pragma once

#include <string>
#include <string_view>

namespace quimbel {

// The canonical composed form (NFC) of a UTF-8 text. Two texts are the same text when their
// canonical forms are equal: "é" written as one code point equals "e" followed by a combining
// acute. Nothing is trimmed and letter case counts.
std::string canonicalText(std::string_view text);
bool sameText(std::string_view a, std::string_view b);

// The text in lower case by the Unicode default full mapping, the same in every language
// ("Straße" stays "straße", "İ" becomes "i̇").
std::string lowercasedText(std::string_view text);

}  // namespace quimbel
