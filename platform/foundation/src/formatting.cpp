#include "foundation/formatting.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <string_view>

namespace foundation {

namespace {

// "1234567" → "1,234,567".
std::string grouped(std::uint64_t value) {
    std::string digits = std::to_string(value);
    std::string text;
    for (std::size_t index = 0; index < digits.size(); ++index) {
        if (index > 0 && (digits.size() - index) % 3 == 0) text += ',';
        text += digits[index];
    }
    return text;
}

std::uint64_t powerOfTen(int exponent) {
    std::uint64_t value = 1;
    while (exponent-- > 0) value *= 10;
    return value;
}

// bytes / 10^exponent, rounded half to even, as a whole number.
std::uint64_t roundedQuotient(std::uint64_t bytes, int exponent) {
    std::uint64_t divisor = powerOfTen(exponent);
    std::uint64_t quotient = bytes / divisor;
    std::uint64_t remainder = bytes % divisor;
    std::uint64_t half = divisor / 2;  // divisor is even whenever exponent > 0
    if (exponent > 0 && (remainder > half || (remainder == half && quotient % 2 == 1))) ++quotient;
    return quotient;
}

struct Unit {
    const char* name;
    int exponent;        // the unit is 10^exponent bytes
    int fractionDigits;  // at most; trailing zeros are dropped
};

constexpr std::array<Unit, 4> kUnits{{{"kB", 3, 0}, {"MB", 6, 1}, {"GB", 9, 2}, {"TB", 12, 2}}};

// The size in the first unit whose rounded value stays below 1000 ("1.2 MB"); the largest unit
// takes any value.
std::string sizeInUnits(std::uint64_t bytes) {
    for (std::size_t index = 0; index < kUnits.size(); ++index) {
        const Unit& unit = kUnits[index];
        std::uint64_t scale = powerOfTen(unit.fractionDigits);
        std::uint64_t scaled = roundedQuotient(bytes, unit.exponent - unit.fractionDigits);
        bool last = index + 1 == kUnits.size();
        if (scaled >= 1000 * scale && !last) continue;

        std::string text = grouped(scaled / scale);
        std::string fraction = std::to_string(scaled % scale + scale).substr(1);  // zero-padded
        while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
        if (!fraction.empty()) text += "." + fraction;
        return text + " " + unit.name;
    }
    return {};
}

std::string byteWord(std::uint64_t bytes) { return bytes == 1 ? "byte" : "bytes"; }

}  // namespace

std::string byteCountText(std::uint64_t bytes) {
    if (bytes == 0) return "Zero kB";
    std::string exact = grouped(bytes) + " " + byteWord(bytes);
    std::string approximate = bytes < 1000 ? exact : sizeInUnits(bytes);
    return approximate + " (" + exact + ")";
}

std::string doubleText(double value) {
    std::array<char, 64> buffer{};
    // Plain decimals between 1e-4 and 1e16 (100000.0, not 1e+05); the exponent form beyond.
    const double magnitude = std::fabs(value);
    const bool plain = magnitude == 0 || (magnitude >= 1e-4 && magnitude < 1e16);
    char* first = buffer.data();
    char* last = buffer.data() + buffer.size();
    auto [end, error] =
        plain ? std::to_chars(first, last, value, std::chars_format::fixed) : std::to_chars(first, last, value);
    std::string text(first, error == std::errc() ? end : first);
    if (text.find_first_not_of("-0123456789") == std::string::npos) text += ".0";
    return text;
}

}  // namespace foundation
