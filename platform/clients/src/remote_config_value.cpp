/*
 * Converts a remote configuration value's raw bytes into string, boolean, floating-point and
 * integer readings. Every reading starts from stringValue, which gives empty text for bytes that
 * are not valid UTF-8, so such a value reads as empty, false or zero. Both numeric readings use
 * numberPrefix, which takes only the leading decimal number and ignores whatever follows it. Whole
 * numbers are parsed digit by digit and clamped to the int64 range. Other numbers go through
 * strtod_l in the C numeric locale, so the process locale's decimal separator never changes the
 * result.
 */
#include "clients/remote_config.hpp"

#include <locale.h>
#include <stdlib.h>

#include <cmath>
#include <limits>

#include "foundation/text.hpp"

namespace clients {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The decimal number at the start of a text: blanks, sign, digits, fraction, exponent.
struct NumberPrefix {
    std::string text;  // without the blanks; empty when there is no number
    bool isWhole = true;
};

// Example: "  -12.5e3kg" skips the blanks, then takes the sign, "12", ".5" and "e3", and gives
// "-12.5e3" as not whole. An "e" without exponent digits is left out, so "3e" gives "3" as whole.
// Text with no digits, such as "-" or ".", gives empty text.
NumberPrefix numberPrefix(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && isBlank(text[i])) ++i;
    const std::size_t start = i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t digits = 0;
    while (i < text.size() && isDigit(text[i])) ++i, ++digits;
    bool isWhole = true;
    if (i < text.size() && text[i] == '.') {
        std::size_t fraction = i + 1;
        while (fraction < text.size() && isDigit(text[fraction])) ++fraction, ++digits;
        // A dot belongs to the number only if there are digits on at least one side of it. So "5."
        // and ".5" are numbers, both marked not whole, while "." alone is none.
        if (digits > 0) {
            i = fraction;
            isWhole = false;
        }
    }
    if (digits == 0) return {};
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t exponent = i + 1;
        if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-')) ++exponent;
        if (exponent < text.size() && isDigit(text[exponent])) {
            while (exponent < text.size() && isDigit(text[exponent])) ++exponent;
            i = exponent;
            isWhole = false;
        }
    }
    return {text.substr(start, i - start), isWhole};
}

locale_t numericCLocale() {
    // Created once, on the first call, and then shared by every later call.
    static const locale_t locale = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

double parseDecimal(const std::string& prefix) {
    const double value = strtod_l(prefix.c_str(), nullptr, numericCLocale());
    // An overflow such as "1e999" gives infinity from strtod_l. It is clamped to the largest
    // finite double with the same sign.
    if (std::isinf(value)) return std::copysign(std::numeric_limits<double>::max(), value);
    return value;
}

// Expects a prefix that numberPrefix marked as whole: an optional sign, then only digits. The
// limit for negatives is one larger, because the magnitude of int64's minimum is 2^63.
std::int64_t parseWhole(const std::string& prefix) {
    const bool negative = prefix[0] == '-';
    const std::size_t first = (prefix[0] == '-' || prefix[0] == '+') ? 1 : 0;
    constexpr std::uint64_t positiveLimit = std::numeric_limits<std::int64_t>::max();
    const std::uint64_t limit = negative ? positiveLimit + 1 : positiveLimit;
    std::uint64_t magnitude = 0;
    for (std::size_t i = first; i < prefix.size(); ++i) {
        const std::uint64_t digit = static_cast<std::uint64_t>(prefix[i] - '0');
        // This checks for overflow before multiplying: magnitude * 10 + digit exceeds the limit
        // exactly when magnitude > (limit - digit) / 10. With the positive limit, magnitude
        // 922337203685477580 and digit 8 give (…807 - 8) / 10 = 922337203685477579. That is
        // smaller than the magnitude, so the result is clamped. Digit 7 passes and reaches the
        // maximum exactly.
        if (magnitude > (limit - digit) / 10) {
            magnitude = limit;
            break;
        }
        magnitude = magnitude * 10 + digit;
    }
    if (!negative) return static_cast<std::int64_t>(magnitude);
    // A magnitude of 2^63 cannot be negated as an int64, so it maps straight to the minimum.
    return magnitude == limit ? std::numeric_limits<std::int64_t>::min() : -static_cast<std::int64_t>(magnitude);
}

}  // namespace

RemoteConfigValue::RemoteConfigValue(foundation::Data bytes, Source source)
    : bytes_(std::move(bytes)), source_(source) {}

std::string RemoteConfigValue::stringValue() const {
    std::string text(bytes_.begin(), bytes_.end());
    if (!foundation::isValidUTF8(text)) return {};
    return text;
}

// After blanks, an optional sign and leading zeros, the value is true when the next character is
// Y, y, T, t or 1 to 9. So "yes" and "-007" are true, while "", "000", "0.5" and "no" are false.
bool RemoteConfigValue::boolValue() const {
    const std::string text = stringValue();
    std::size_t i = 0;
    while (i < text.size() && isBlank(text[i])) ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    while (i < text.size() && text[i] == '0') ++i;
    if (i == text.size()) return false;
    const char c = text[i];
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

double RemoteConfigValue::doubleValue() const {
    const NumberPrefix prefix = numberPrefix(stringValue());
    return prefix.text.empty() ? 0.0 : parseDecimal(prefix.text);
}

std::int64_t RemoteConfigValue::intValue() const {
    const NumberPrefix prefix = numberPrefix(stringValue());
    if (prefix.text.empty()) return 0;
    // Whole numbers skip the double, so values above 2^53 keep their exact digits.
    if (prefix.isWhole) return parseWhole(prefix.text);
    const double value = parseDecimal(prefix.text);
    // 2^63 is exact as a double. Values at or above it, and values below -2^63, do not fit in
    // int64. The cast truncates toward zero, so "-2.7" gives -2.
    constexpr double twoToThe63 = 9223372036854775808.0;
    if (value >= twoToThe63) return std::numeric_limits<std::int64_t>::max();
    if (value < -twoToThe63) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(value);
}

}  // namespace clients
