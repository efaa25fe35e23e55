/*
 * Reads the named settings of a Config by key through its subscript operator and turns each raw
 * value into the form callers use. Booleans, the ratio and the gate version pass through as read;
 * semicolon-separated settings are split into pieces; the version list keeps only pieces that
 * parse strictly as whole numbers; and the two notification texts turn each literal backslash-n
 * into a line break. Every accessor makes a fresh lookup on each call, and nothing is cached here.
 */
#include "config/config.hpp"

#include <charconv>
#include <optional>

namespace common {

namespace {

// Splits at every ';' and keeps empty pieces: "a;;b" gives "a", "", "b", a trailing ';' gives a
// trailing empty piece, and an empty text gives one empty piece.
std::vector<std::string> splitConfigList(std::string_view text) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (true) {
        const std::size_t separator = text.find(';', start);
        // When no separator is left, separator - start is huge and substr clamps it, taking the
        // rest of the text.
        pieces.emplace_back(text.substr(start, separator - start));
        if (separator == std::string_view::npos) return pieces;
        start = separator + 1;
    }
}

// Accepts one optional sign and base-10 digits that fill the whole piece: "+7" gives 7, while
// "+-7", " 7", "7x", "" and values outside int64 give nothing.
std::optional<std::int64_t> parseWholeNumber(std::string_view piece) {
    // from_chars takes a "-" but no "+", and must not see a second sign after a "+".
    if (!piece.empty() && piece.front() == '+') {
        piece.remove_prefix(1);
        if (!piece.empty() && piece.front() == '-') return std::nullopt;
    }
    std::int64_t value = 0;
    const char* end = piece.data() + piece.size();
    auto [stop, error] = std::from_chars(piece.data(), end, value, 10);
    // A stop short of the end means trailing characters, so a piece must be a number throughout.
    if (error != std::errc() || stop != end) return std::nullopt;
    return value;
}

// Each two-character backslash-n becomes one newline; any other backslash, including one at the
// very end, stays as it is.
std::string expandLineBreaks(std::string_view text) {
    std::string expanded;
    expanded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            expanded += '\n';
            // Also steps past the 'n' just consumed.
            ++i;
        } else {
            expanded += text[i];
        }
    }
    return expanded;
}

}  // namespace

bool Config::enableATTRequest() const { return (*this)["EnableATTRequest"]->boolValue(); }

bool Config::enforceBasicTranslation() const { return (*this)["EnforceBasicTranslation"]->boolValue(); }

// An empty setting yields a list holding one empty string, not an empty list.
std::vector<std::string> Config::supportedAdvancedTranslationDevices() const {
    return splitConfigList((*this)["SupportedAdvancedTranslationDevices"]->stringValue());
}

// Pieces that are not whole numbers are dropped: "16;x;17" gives 16 and 17, and an empty setting
// gives no versions.
std::vector<std::int64_t> Config::stableTranslationIOSVersions() const {
    std::vector<std::int64_t> versions;
    for (const auto& piece : splitConfigList((*this)["StableTranslationIOSVersions"]->stringValue())) {
        if (auto version = parseWholeNumber(piece)) versions.push_back(*version);
    }
    return versions;
}

double Config::basicTranslationUnstableUserRatio() const {
    return (*this)["BasicTranslationUnstableUserRatio"]->doubleValue();
}

std::string Config::featureGateVersion() const { return (*this)["FeatureGateVersion"]->stringValue(); }

std::string Config::weekendNotificationText() const {
    return expandLineBreaks((*this)["WeekendNotificationText"]->stringValue());
}

std::string Config::instantNotificationText() const {
    return expandLineBreaks((*this)["InstantNotificationText"]->stringValue());
}

bool Config::enableMaxVolume() const { return (*this)["EnableMaxVolume"]->boolValue(); }

bool Config::displayDisclaimerAlert() const { return (*this)["DisplayDisclaimerAlert"]->boolValue(); }

}  // namespace common
