#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "graphics/color.hpp"
#include "graphics/font.hpp"
#include "graphics/geometry.hpp"
#include "graphics/shadow.hpp"

namespace graphics {

class Canvas;

enum class TextAlignment { leading, center, trailing };

// Where an ellipsis replaces what does not fit; `none` never cuts the text.
enum class TruncationMode { none, head, tail };

struct TextStyle {
    Font font = Font::system(17);
    Color color = Color::black();
    // Extra space after every character, in points (the letter spacing).
    double tracking = 0;
    // How the lines line up with each other and in the frame the text is drawn in.
    TextAlignment alignment = TextAlignment::leading;
    // false: the text stays on one line.
    bool wraps = true;
    // The most lines shown; 0 for no limit.
    int lineLimit = 0;
    TruncationMode truncation = TruncationMode::tail;
    // When the text does not fit, it first shrinks down to this fraction of its size (font and
    // tracking together), and is cut only if it still does not fit.
    double minimumScaleFactor = 1;
    std::optional<Shadow> shadow;
};

// A text laid out with pango within a size: the width it wraps or truncates at and the height
// it must fit in (either may be unbounded). The text is always plain text, never markup.
// Copies share the layout; a layout can be used from any thread.
class TextLayout {
public:
    TextLayout(std::string text, TextStyle style, Size within = Size::unbounded());

    const std::string& text() const;
    const TextStyle& style() const;

    // The size the text takes: the widest line by the height of all lines shown, each line
    // as high as the font's line height.
    Size size() const;
    // 1, or the factor the text was shrunk by to fit.
    double scaleFactor() const;
    // Whether an ellipsis replaces part of the text. A text of several lines cut at its head
    // loses its beginning: an ellipsis and as much of its end as fits on its lines are shown.
    bool isTruncated() const;
    // The text as it is drawn: the text, or what is left of it with its ellipsis.
    std::string shownText() const;
    int lineCount() const;
    // The font files the glyphs come from, in the order they first appear.
    std::vector<std::filesystem::path> fontFiles() const;

    // Draws the text in `frame`: the block of lines at the frame's top, placed across the
    // frame by the alignment; lines beyond the frame are not clipped.
    void draw(Canvas& canvas, const Rect& frame) const;

    struct Layout;

private:
    std::shared_ptr<const Layout> layout_;
};

// The bounding rectangle of `text` set in `style` within `size`: origin (0, 0) and the size
// the laid-out text takes.
Rect boundingRect(const std::string& text, const TextStyle& style, Size within);

}  // namespace graphics
