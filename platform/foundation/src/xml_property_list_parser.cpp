/*
 * Turns the XML form of a property list into a PropertyListValue. XmlParser walks one string_view
 * with a forward-only position. parse skips a byte-order mark and surrounding markup and expects a
 * plist root holding exactly one value. valueOf sends each tag either to the leaf readers (textOf
 * followed by integerFrom, realFrom, dataFrom or dateFromIso8601) or to arrayOf and dictionaryOf,
 * which recurse through valueOf with a depth count. parseXmlPropertyList turns a caught
 * MalformedPropertyList into a result holding only the problem text.
 */
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <locale.h>
#include <stdlib.h>

#include <fmt/format.h>

#include "property_list_parsers.hpp"

namespace foundation::detail {

namespace {

// These four are the XML whitespace characters; any other control character counts as content.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

// "&lt;", "&#233;", "&#xE9;" and the other predefined entities, without the "&" and ";".
void appendEntity(std::string& text, std::string_view name) {
    // Each branch returns the void result of push_back or appendUtf8, so a known entity never
    // reaches the refusal at the end.
    if (name == "lt") return text.push_back('<');
    if (name == "gt") return text.push_back('>');
    if (name == "amp") return text.push_back('&');
    if (name == "quot") return text.push_back('"');
    if (name == "apos") return text.push_back('\'');
    if (name.size() >= 2 && name.front() == '#') {
        // Only "#x" or "#X" selects hexadecimal, so "#233" reads as decimal 233.
        const bool hexadecimal = name[1] == 'x' || name[1] == 'X';
        std::string_view digits = name.substr(hexadecimal ? 2 : 1);
        std::uint32_t codePoint = 0;
        // Eight digits at most keep the value inside 32 bits even in hexadecimal (0xFFFFFFFF). The
        // range check below then narrows it to Unicode.
        bool valid = !digits.empty() && digits.size() <= 8;
        for (char c : digits) {
            int digit = -1;
            if (c >= '0' && c <= '9') digit = c - '0';
            if (hexadecimal && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
            if (hexadecimal && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
            if (digit < 0) valid = false;
            if (!valid) break;
            codePoint = codePoint * (hexadecimal ? 16 : 10) + static_cast<std::uint32_t>(digit);
        }
        // NUL, values above 0x10FFFF and the surrogates D800–DFFF are refused, so "&#xD83D;"
        // fails.
        if (valid && codePoint != 0 && codePoint <= 0x10FFFF && (codePoint < 0xD800 || codePoint > 0xDFFF)) {
            return appendUtf8(text, codePoint);
        }
    }
    // Unknown names land here too; only their first 16 characters go into the message.
    refuseMalformed(fmt::format("unknown character reference &{};", name.substr(0, 16)));
}

// Whole numbers as they are written: an optional sign, decimal digits or "0x" and hexadecimal
// digits. Values from 2^63 to 2^64 - 1 wrap to negative numbers, as the files' writer keeps them.
std::int64_t integerFrom(std::string_view text) {
    text = trimmed(text);
    // The sign is noted before it is stripped; a leading "+" is accepted but changes nothing.
    const bool negative = !text.empty() && text.front() == '-';
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
    unsigned base = 10;
    // Requiring more than two characters leaves a bare "0x" in base 10, where the 'x' is then
    // refused as a non-digit.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty()) refuseMalformed("an integer without digits");
    std::uint64_t magnitude = 0;
    for (char c : text) {
        // A digit value of 16 is invalid in both bases, so any character the tests below do not
        // match is refused.
        unsigned digit = 16;
        if (c >= '0' && c <= '9') digit = static_cast<unsigned>(c - '0');
        if (base == 16 && c >= 'a' && c <= 'f') digit = static_cast<unsigned>(c - 'a' + 10);
        if (base == 16 && c >= 'A' && c <= 'F') digit = static_cast<unsigned>(c - 'A' + 10);
        if (digit >= base) refuseMalformed("an integer with a character that is not a digit");
        // Checks before multiplying that magnitude·base + digit still fits in 64 bits:
        // "18446744073709551615" (2^64 − 1) passes and "18446744073709551616" is refused.
        if (magnitude > (std::numeric_limits<std::uint64_t>::max() - digit) / base) refuseMalformed("an integer out of range");
        magnitude = magnitude * base + digit;
    }
    // The cast wraps, so "18446744073709551615" comes back as −1 and "0x8000000000000000" as the
    // smallest int64.
    if (!negative) return static_cast<std::int64_t>(magnitude);
    constexpr std::uint64_t smallestMagnitude = std::uint64_t{1} << 63;
    // 2^63 is the only magnitude above the int64 maximum whose negation fits. It returns the
    // minimum directly because negating its int64 cast would overflow.
    if (magnitude > smallestMagnitude) refuseMalformed("an integer out of range");
    return magnitude == smallestMagnitude ? std::numeric_limits<std::int64_t>::min()
                                          : -static_cast<std::int64_t>(magnitude);
}

locale_t cLocale() {
    // Created once and kept for the process. Passing it to strtod_l makes '.' the decimal point
    // whatever the process's own locale is.
    static const locale_t locale = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

double realFrom(std::string_view text) {
    // The copy gives strtod_l the terminating NUL a string_view lacks.
    const std::string number(trimmed(text));
    if (number.empty()) refuseMalformed("a real without digits");
    char* end = nullptr;
    const double value = strtod_l(number.c_str(), &end, cLocale());
    // Anything strtod_l accepts passes, such as "1e3" or "-inf", but only if it uses the whole
    // trimmed text; "1.5kg" stops at 'k' and is refused.
    if (end != number.c_str() + number.size()) refuseMalformed("a real that is not a number");
    return value;
}

int base64Digit(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// Base64 with line breaks and blanks anywhere, padded or not.
Data dataFrom(std::string_view text) {
    Data bytes;
    // Four base64 digits make three bytes; blanks in the text make this an upper estimate.
    bytes.reserve(text.size() / 4 * 3);
    std::uint32_t bits = 0;
    int bitCount = 0;
    bool padded = false;
    for (char c : text) {
        if (isBlank(c)) continue;
        // After the first '=', blanks and more '=' are still skipped, but any further digit is
        // refused.
        if (c == '=') {
            padded = true;
            continue;
        }
        const int digit = base64Digit(c);
        if (digit < 0 || padded) refuseMalformed("data that is not base64");
        // Digits add six bits each. Once eight are pending, the top eight leave as a byte and are
        // masked off. For "QQ==": 16, then 16·64 + 16 = 1040, and 1040 >> 4 = 0x41; the last four
        // bits stay behind.
        bits = (bits << 6) | static_cast<std::uint32_t>(digit);
        bitCount += 6;
        if (bitCount >= 8) {
            bitCount -= 8;
            bytes.push_back(static_cast<std::uint8_t>(bits >> bitCount));
            bits &= (1u << bitCount) - 1;
        }
    }
    return bytes;
}

struct Tag {
    std::string_view name;
    // Set for a tag that began with "</".
    bool closing = false;
    bool empty = false;  // <name/>
};

// Reads text_, which must outlive the parser, from position_, which only moves forward.
class XmlParser {
public:
    explicit XmlParser(std::string_view bytes) : text_(bytes) {}

    PropertyListValue parse() {
        // Skips a UTF-8 byte-order mark so that markup can start right after it.
        if (text_.substr(0, 3) == "\xEF\xBB\xBF") position_ = 3;
        skipMarkup();
        const Tag root = nextTag();
        // The first element must open a plist, and a self-closing <plist/> is refused next.
        if (root.closing || root.name != "plist") refuseMalformed("the document is not a property list");
        if (root.empty) refuseMalformed("the property list holds no value");
        skipMarkup();
        // Depth 0, because the top value sits in no array or dictionary.
        PropertyListValue value = valueOf(nextTag(), 0);
        skipMarkup();
        const Tag end = nextTag();
        // A second value makes this tag an opening one, so the check refuses it as well.
        if (!end.closing || end.name != "plist") refuseMalformed("the property list holds more than one value");
        skipMarkup();
        if (position_ != text_.size()) refuseMalformed("text after the end of the property list");
        return value;
    }

private:
    bool startsWith(std::string_view prefix) const { return text_.substr(position_, prefix.size()) == prefix; }

    // Searches from position_ and leaves position_ just past the terminator.
    void skipPast(std::string_view terminator, const char* what) {
        const auto end = text_.find(terminator, position_);
        if (end == std::string_view::npos) refuseMalformed(fmt::format("an unterminated {}", what));
        position_ = end + terminator.size();
    }

    // Blanks, comments, processing instructions and the document type, wherever only markup may stand.
    void skipMarkup() {
        while (position_ < text_.size()) {
            if (isBlank(text_[position_])) {
                ++position_;
            } else if (startsWith("<!--")) {
                skipPast("-->", "comment");
            } else if (startsWith("<?")) {
                skipPast("?>", "processing instruction");
            } else if (startsWith("<!DOCTYPE")) {
                skipDocumentType();
            } else {
                // Stops at the first other character, which nextTag then requires to be '<'.
                return;
            }
        }
    }

    // "<!DOCTYPE plist PUBLIC "…" "…">", with an internal subset in brackets at most.
    void skipDocumentType() {
        if (!moveToMarkupEnd(true)) refuseMalformed("an unterminated document type");
        // moveToMarkupEnd stops on the '>' itself; this steps past it.
        ++position_;
    }

    // Moves to the '>' that ends the markup under way: the first one outside quoted values and,
    // with `brackets`, outside an internal subset in brackets. False when the text ends first.
    bool moveToMarkupEnd(bool brackets) {
        int depth = 0;
        char quote = 0;
        for (; position_ < text_.size(); ++position_) {
            const char c = text_[position_];
            // Quotes are tracked first, so a '>', '[' or ']' inside a quoted identifier is
            // ignored.
            if (quote != 0) {
                if (c == quote) quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (brackets && c == '[') {
                ++depth;
            } else if (brackets && c == ']') {
                --depth;
            } else if (c == '>' && depth <= 0) {
                return true;
            }
        }
        return false;
    }

    // The element tag at the current position; its attributes are skipped.
    Tag nextTag() {
        if (position_ >= text_.size()) refuseMalformed("the text ends before the property list does");
        if (text_[position_] != '<') refuseMalformed("text where an element was expected");
        ++position_;
        Tag tag;
        if (position_ < text_.size() && text_[position_] == '/') {
            tag.closing = true;
            ++position_;
        }
        const std::size_t start = position_;
        // The name ends at a blank, '>' or '/', so "<true/>" yields "true".
        while (position_ < text_.size() && !isBlank(text_[position_]) && text_[position_] != '>' &&
               text_[position_] != '/') {
            ++position_;
        }
        tag.name = text_.substr(start, position_ - start);
        if (tag.name.empty()) refuseMalformed("an element without a name");
        // Attributes are passed over, honouring quotes, so a '>' inside an attribute value does
        // not end the tag.
        if (!moveToMarkupEnd(false)) refuseMalformed(fmt::format("an unterminated <{}> tag", tag.name.substr(0, 32)));
        // position_ is on the '>', and a '/' just before it marks "<name/>": that element has no
        // content and no closing tag.
        tag.empty = position_ > start && text_[position_ - 1] == '/';
        ++position_;
        // Rejects forms such as "</x/>".
        if (tag.closing && tag.empty) refuseMalformed("a malformed closing tag");
        return tag;
    }

    // The text of a leaf element up to its closing tag: entities replaced, CDATA taken as it
    // stands, comments left out.
    std::string textOf(const Tag& tag) {
        std::string text;
        // A self-closing leaf such as <string/> reads as the empty string.
        if (tag.empty) return text;
        while (position_ < text_.size()) {
            // Text between special characters is copied in one run.
            const auto stop = text_.find_first_of("<&", position_);
            // With no '<' left, the closing tag never comes, so the loop ends at the refusal
            // below.
            if (stop == std::string_view::npos) break;
            text.append(text_.substr(position_, stop - position_));
            position_ = stop;
            if (text_[stop] == '&') {
                const auto semicolon = text_.find(';', stop);
                // References longer than 12 characters from '&' to ';' are refused before
                // decoding, which keeps the name short.
                if (semicolon == std::string_view::npos || semicolon - stop > 12) refuseMalformed("an unterminated reference");
                appendEntity(text, text_.substr(stop + 1, semicolon - stop - 1));
                position_ = semicolon + 1;
            } else if (startsWith("<![CDATA[")) {
                const std::size_t begin = position_ + 9;
                skipPast("]]>", "CDATA section");
                // position_ is already past "]]>", so the content ends three characters earlier:
                // "<![CDATA[a<b]]>" appends "a<b".
                text.append(text_.substr(begin, position_ - 3 - begin));
            } else if (startsWith("<!--")) {
                skipPast("-->", "comment");
            } else {
                // Any other '<' must be this element's own closing tag; a nested element or a
                // different name is refused.
                const Tag end = nextTag();
                if (!end.closing || end.name != tag.name) {
                    refuseMalformed(fmt::format("<{}> holds an element", tag.name.substr(0, 32)));
                }
                return text;
            }
        }
        refuseMalformed(fmt::format("an unterminated <{}>", tag.name.substr(0, 32)));
    }

    // `depth`: how many arrays and dictionaries hold the value.
    PropertyListValue valueOf(const Tag& tag, std::size_t depth) {
        if (tag.closing) refuseMalformed(fmt::format("an unexpected </{}>", tag.name.substr(0, 32)));
        if (tag.name == "dict" || tag.name == "array") {
            // With depth already at kMaximumPropertyListDepth, one more container is refused. The
            // callee gets depth + 1 and hands it to each child's valueOf.
            if (depth >= kMaximumPropertyListDepth) {
                refuseMalformed(fmt::format("values nested deeper than {} levels", kMaximumPropertyListDepth));
            }
            return tag.name == "dict" ? dictionaryOf(tag, depth + 1) : arrayOf(tag, depth + 1);
        }
        if (tag.name == "string") return PropertyListValue(textOf(tag));
        if (tag.name == "integer") return PropertyListValue(integerFrom(textOf(tag)));
        if (tag.name == "real") return PropertyListValue(realFrom(textOf(tag)));
        if (tag.name == "true" || tag.name == "false") {
            // "<true></true>" and "<true> </true>" are accepted like "<true/>".
            if (!trimmed(textOf(tag)).empty()) refuseMalformed("a Boolean with content");
            return PropertyListValue(tag.name == "true");
        }
        if (tag.name == "date") {
            auto date = dateFromIso8601(trimmed(textOf(tag)));
            if (!date) refuseMalformed("a date that is not an ISO-8601 date the clock can hold");
            return PropertyListValue(*date);
        }
        if (tag.name == "data") return PropertyListValue(dataFrom(textOf(tag)));
        refuseMalformed(fmt::format("an unknown element <{}>", tag.name.substr(0, 32)));
    }

    PropertyListValue arrayOf(const Tag& tag, std::size_t depth) {
        PropertyListArray items;
        // "<array/>" is an empty array and reads no closing tag.
        if (tag.empty) return PropertyListValue(std::move(items));
        while (true) {
            skipMarkup();
            const Tag next = nextTag();
            // Only </array> ends the list; any other closing tag reaches valueOf and is refused
            // there.
            if (next.closing && next.name == "array") return PropertyListValue(std::move(items));
            items.push_back(valueOf(next, depth));
        }
    }

    // Keys that come in order are placed at the end at once, so a file written by this system
    // loads in linear time. A key given twice keeps its last value.
    PropertyListValue dictionaryOf(const Tag& tag, std::size_t depth) {
        PropertyListDictionary entries;
        if (tag.empty) return PropertyListValue(std::move(entries));
        while (true) {
            skipMarkup();
            const Tag keyTag = nextTag();
            if (keyTag.closing && keyTag.name == "dict") return PropertyListValue(std::move(entries));
            // Between entries only a <key> or the </dict> that ends the dictionary may stand.
            if (keyTag.closing || keyTag.name != "key") refuseMalformed("a dictionary entry without a <key>");
            // Keys go through textOf, so references and CDATA work as in strings, and "<key/>"
            // gives the empty key.
            std::string key = textOf(keyTag);
            skipMarkup();
            const Tag valueTag = nextTag();
            // A closing tag straight after a key, such as </dict>, means the key has no value.
            if (valueTag.closing) refuseMalformed(fmt::format("the key \"{}\" has no value", key.substr(0, 64)));
            entries.insert_or_assign(entries.end(), std::move(key), valueOf(valueTag, depth));
        }
    }

    std::string_view text_;
    std::size_t position_ = 0;
};

}  // namespace

// Returns the value with an empty problem, or no value with the problem text. Only
// MalformedPropertyList is caught; other exceptions pass through.
ParsedPropertyList parseXmlPropertyList(std::string_view bytes) {
    try {
        return {XmlParser(bytes).parse(), {}};
    } catch (const MalformedPropertyList& malformed) {
        return {std::nullopt, malformed.problem};
    }
}

}  // namespace foundation::detail
