/*
 * Text helpers built on ICU: canonicalText converts UTF-8 to NFC, sameText compares two texts by
 * that form, and lowercasedText applies full Unicode lower-casing with the root locale. Each
 * converts to ICU's UTF-16 string, works there and converts back to UTF-8. ICU failures are raised
 * as std::runtime_error.
 */
#include "emoji/unicode_text.hpp"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>

#include <stdexcept>

namespace quimbel {

namespace {

const icu::Normalizer2& composedForm() {
    UErrorCode status = U_ZERO_ERROR;
    // ICU owns and shares this instance, so the returned reference stays valid and is never freed
    // here.
    const icu::Normalizer2* normalizer = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status) || normalizer == nullptr) throw std::runtime_error("ICU has no NFC normalizer");
    return *normalizer;
}

icu::UnicodeString unicode(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string utf8(const icu::UnicodeString& text) {
    std::string result;
    text.toUTF8String(result);
    return result;
}

}  // namespace

std::string canonicalText(std::string_view text) {
    const icu::Normalizer2& nfc = composedForm();
    const icu::UnicodeString source = unicode(text);
    UErrorCode status = U_ZERO_ERROR;
    // Text already in NFC is only round-tripped through UTF-16, without a full normalisation.
    if (nfc.quickCheck(source, status) == UNORM_YES && U_SUCCESS(status)) return utf8(source);
    status = U_ZERO_ERROR;
    const icu::UnicodeString composed = nfc.normalize(source, status);
    if (U_FAILURE(status)) throw std::runtime_error("Could not normalise a text");
    return utf8(composed);
}

// Byte-equal texts skip normalisation; otherwise "é" as one code point and "e" followed by a
// combining accent compare equal.
bool sameText(std::string_view a, std::string_view b) { return a == b || canonicalText(a) == canonicalText(b); }

std::string lowercasedText(std::string_view text) {
    // Empty text returns empty without calling ICU.
    if (text.empty()) return {};
    const icu::UnicodeString source = unicode(text);
    // The full mapping may lengthen a text (İ becomes i and a combining dot): ask for the size first.
    UErrorCode status = U_ZERO_ERROR;
    // The preflight call with no buffer returns the needed length and reports
    // U_BUFFER_OVERFLOW_ERROR, which is expected here and not treated as a failure.
    const int32_t length = u_strToLower(nullptr, 0, source.getBuffer(), source.length(), "", &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) throw std::runtime_error("Could not lower-case a text");
    icu::UnicodeString lowered;
    status = U_ZERO_ERROR;
    UChar* buffer = lowered.getBuffer(length);
    u_strToLower(buffer, length, source.getBuffer(), source.length(), "", &status);
    // On failure the buffer is released with length 0, so the string is left valid before the
    // throw.
    lowered.releaseBuffer(U_SUCCESS(status) ? length : 0);
    if (U_FAILURE(status)) throw std::runtime_error("Could not lower-case a text");
    return utf8(lowered);
}

}  // namespace quimbel
