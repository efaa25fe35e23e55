/*
 * Renders points, sizes, rectangles and subtitles as short texts for logs: x:y, WxH, a bracketed
 * origin and size, and subtitles with quoted text and offset.
 */
#include "calvane/geometry_text.hpp"
#include "calvane/subtitle.hpp"
#include "foundation/formatting.hpp"

namespace calvane {

namespace {

// The text in double quotes, with quotes and backslashes escaped.
std::string quoted(const std::string& text) {
    std::string result = "\"";
    for (char character : text) {
        // A quote or backslash gets a backslash in front, so the text a"b is written as "a\"b".
        if (character == '"' || character == '\\') result += '\\';
        result += character;
    }
    return result + "\"";
}

}  // namespace

std::string describe(graphics::Point point) {
    return foundation::doubleText(point.x) + ":" + foundation::doubleText(point.y);
}

std::string describe(graphics::Size size) {
    return foundation::doubleText(size.width) + "x" + foundation::doubleText(size.height);
}

// The origin comes first and the size second, separated by one space, all inside square brackets.
std::string describe(const graphics::Rect& rect) { return "[" + describe(rect.origin) + " " + describe(rect.size) + "]"; }

std::string describe(const Subtitle& subtitle) {
    return "Subtitle(text: " + quoted(subtitle.text) + ", offset: " + foundation::doubleText(subtitle.offset) + ")";
}

std::string describe(const std::vector<Subtitle>& subtitles) {
    std::string text = "[";
    for (std::size_t index = 0; index < subtitles.size(); ++index) {
        // The separator goes only between entries, so an empty list gives "[]" and one subtitle
        // gives no comma.
        if (index > 0) text += ", ";
        text += describe(subtitles[index]);
    }
    return text + "]";
}

}  // namespace calvane
