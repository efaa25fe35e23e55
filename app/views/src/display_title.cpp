#include "views/display_title.hpp"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "foundation/locale.hpp"

namespace quimbel {

namespace {

// A mark that sits on the character before it and only changes its look: an acute, a breve, a
// diaeresis. Other non-spacing marks (variation selectors, vowel signs) are part of the text.
bool isDiacriticMark(UChar32 character) {
    return u_charType(character) == U_NON_SPACING_MARK && u_hasBinaryProperty(character, UCHAR_DIACRITIC);
}

std::string foldingDiacritics(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* decomposed = icu::Normalizer2::getNFDInstance(status);
    const icu::Normalizer2* composed = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status) || decomposed == nullptr || composed == nullptr) return std::string(text);

    const auto source = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    const icu::UnicodeString parts = decomposed->normalize(source, status);
    if (U_FAILURE(status)) return std::string(text);

    icu::UnicodeString kept;
    for (int32_t index = 0; index < parts.length();) {
        const UChar32 character = parts.char32At(index);
        if (!isDiacriticMark(character)) kept.append(character);
        index += U16_LENGTH(character);
    }
    const icu::UnicodeString folded = composed->normalize(kept, status);
    if (U_FAILURE(status)) return std::string(text);
    std::string result;
    folded.toUTF8String(result);
    return result;
}

}  // namespace

std::string displayTitle(std::string_view text) {
    const auto language = foundation::Locale::current().languageCode;
    if (language && *language == "ru") return std::string(text);
    return foldingDiacritics(text);
}

}  // namespace quimbel
