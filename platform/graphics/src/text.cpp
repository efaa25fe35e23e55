#include "graphics/text.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include <fontconfig/fontconfig.h>
#include <pango/pangofc-font.h>

#include "cairo_support.hpp"
#include "graphics/canvas.hpp"
#include "text_engine.hpp"

namespace graphics {

namespace {

// Sizes within this many points count as fitting; it absorbs pango's unit rounding.
constexpr double fitTolerance = 0.01;

bool isSingleLine(const TextStyle& style) { return !style.wraps || style.lineLimit == 1; }

PangoAlignment toPango(TextAlignment alignment) {
    switch (alignment) {
        case TextAlignment::center: return PANGO_ALIGN_CENTER;
        case TextAlignment::trailing: return PANGO_ALIGN_RIGHT;
        case TextAlignment::leading: break;
    }
    return PANGO_ALIGN_LEFT;
}

int toPangoUnits(double points) { return static_cast<int>(std::ceil(points * PANGO_SCALE)); }

// Sets up `layout` for the text at `scale`, cutting it with an ellipsis or not.
void configure(PangoLayout* layout, const TextStyle& style, Size within, double scale, bool ellipsize) {
    PangoFontDescription* description = detail::describe(style.font, style.font.size * scale);
    pango_layout_set_font_description(layout, description);
    pango_font_description_free(description);

    PangoAttrList* attributes = pango_attr_list_new();
    if (style.tracking != 0) {
        pango_attr_list_insert(attributes, pango_attr_letter_spacing_new(toPangoUnits(style.tracking * scale)));
    }
    pango_layout_set_attributes(layout, attributes);
    pango_attr_list_unref(attributes);

    pango_layout_set_alignment(layout, toPango(style.alignment));
    const bool singleLine = isSingleLine(style);
    const bool boundedWidth = std::isfinite(within.width);
    if (boundedWidth && (!singleLine || ellipsize)) {
        // Pango breaks a line by its width with the letter spacing after its last character,
        // which the extents (the size a text reports) leave out: without this allowance a
        // tracked text would not fit on the lines it measured.
        const double trailingSpacing = std::max(style.tracking * scale, 0.0);
        pango_layout_set_width(layout, toPangoUnits(std::max(within.width, 0.0) + trailingSpacing));
    } else {
        pango_layout_set_width(layout, -1);
    }
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);

    PangoEllipsizeMode mode = PANGO_ELLIPSIZE_NONE;
    if (ellipsize) mode = style.truncation == TruncationMode::head ? PANGO_ELLIPSIZE_START : PANGO_ELLIPSIZE_END;
    pango_layout_set_ellipsize(layout, mode);
    if (!ellipsize || singleLine) {
        pango_layout_set_height(layout, -1);
    } else if (style.lineLimit > 0) {
        pango_layout_set_height(layout, -style.lineLimit);
    } else {
        pango_layout_set_height(layout, std::isfinite(within.height) ? toPangoUnits(within.height) : -1);
    }
}

Rect logicalExtents(PangoLayout* layout) {
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    return {static_cast<double>(logical.x) / PANGO_SCALE, static_cast<double>(logical.y) / PANGO_SCALE,
            static_cast<double>(logical.width) / PANGO_SCALE, static_cast<double>(logical.height) / PANGO_SCALE};
}

bool fits(PangoLayout* layout, const TextStyle& style, Size within) {
    const Rect extents = logicalExtents(layout);
    if (extents.height() > within.height + fitTolerance) return false;
    if (isSingleLine(style)) return extents.width() <= within.width + fitTolerance;
    return style.lineLimit == 0 || pango_layout_get_line_count(layout) <= style.lineLimit;
}

// Pango adds up the width of a line's glyphs in 32-bit integers of 1/1024 point, so a line
// wider than about two million points (some 200,000 characters of 22-point text) comes out
// wrong: one line 0 points wide, neither wrapped nor cut. A text cut to a few lines of a bounded
// width shows no more than those lines hold, at its end when it is cut at the head and at its
// beginning when it is cut at the tail: a text longer than that is laid out from that part
// alone. The part is generous, a quarter of a point for each character (no character anyone
// reads is narrower), and far below what pango cannot add up. Returns nothing for a text that
// is laid out whole.
constexpr double narrowestCharacter = 0.25;

std::optional<std::string> visiblePart(const std::string& text, const TextStyle& style, Size within) {
    if (style.truncation == TruncationMode::none || !std::isfinite(within.width)) return std::nullopt;
    const int lines = isSingleLine(style) ? 1 : style.lineLimit;
    if (lines <= 0) return std::nullopt;
    const auto perLine = static_cast<glong>(std::ceil(std::max(within.width, 0.0) / narrowestCharacter)) + 1;
    const glong most = perLine * lines;
    const glong count = g_utf8_strlen(text.data(), static_cast<gssize>(text.size()));
    if (count <= most) return std::nullopt;
    const auto byteAt = [&](glong character) {
        return static_cast<std::size_t>(g_utf8_offset_to_pointer(text.data(), character) - text.data());
    };
    if (style.truncation == TruncationMode::head) return text.substr(byteAt(count - most));
    return text.substr(0, byteAt(most));
}

// Pango's ellipsis at the start cuts only the last of several lines, so the first line would keep
// the text's beginning. Instead the text loses its beginning: the shortest cut from its start
// after which an ellipsis and the rest fit. Returns the text shown.
std::string cutHead(PangoLayout* layout, const std::string& text, const TextStyle& style, Size within, double scale) {
    static const std::string ellipsis = "\u2026";
    std::vector<std::size_t> starts;
    for (const char* at = text.c_str(); *at != '\0'; at = g_utf8_next_char(at)) {
        starts.push_back(static_cast<std::size_t>(at - text.c_str()));
    }
    starts.push_back(text.size());
    configure(layout, style, within, scale, false);
    auto cutAt = [&](std::size_t index) {
        std::string shown = ellipsis + text.substr(starts[index]);
        pango_layout_set_text(layout, shown.data(), static_cast<int>(shown.size()));
        return shown;
    };
    // The first cut that fits; the ellipsis alone when nothing else does.
    std::size_t low = 1, high = starts.size() - 1;
    while (low < high) {
        const std::size_t middle = (low + high) / 2;
        cutAt(middle);
        if (fits(layout, style, within)) {
            high = middle;
        } else {
            low = middle + 1;
        }
    }
    return cutAt(low);
}

}  // namespace

struct TextLayout::Layout {
    std::string text;
    std::string shown;
    TextStyle style;
    PangoLayout* pango = nullptr;
    double scale = 1;
    bool truncated = false;
    Rect extents;

    Layout(std::string text, TextStyle style) : text(std::move(text)), style(std::move(style)) {}
    ~Layout() {
        std::lock_guard lock(detail::textLock());
        if (pango != nullptr) g_object_unref(pango);
    }
    Layout(const Layout&) = delete;
    Layout& operator=(const Layout&) = delete;
};

TextLayout::TextLayout(std::string text, TextStyle style, Size within) {
    auto layout = std::make_shared<Layout>(std::move(text), std::move(style));
    const TextStyle& s = layout->style;
    const double minimumScale = std::clamp(s.minimumScaleFactor, 0.01, 1.0);

    // A text too long for pango is cut to what can show of it, and never fits.
    const std::optional<std::string> part = visiblePart(layout->text, s, within);
    const std::string& laidOut = part ? *part : layout->text;

    std::lock_guard lock(detail::textLock());
    PangoLayout* pango = pango_layout_new(detail::textContext());
    layout->pango = pango;
    pango_layout_set_text(pango, laidOut.data(), static_cast<int>(laidOut.size()));

    double scale = part ? minimumScale : 1;
    configure(pango, s, within, scale, false);
    bool fitted = !part && fits(pango, s, within);
    if (!fitted && !part && minimumScale < 1) {
        scale = minimumScale;
        configure(pango, s, within, scale, false);
        fitted = fits(pango, s, within);
        if (fitted) {
            // The largest scale that still fits, to a ten-thousandth.
            double high = 1;
            while (high - scale > 1e-4) {
                const double middle = (scale + high) / 2;
                configure(pango, s, within, middle, false);
                (fits(pango, s, within) ? scale : high) = middle;
            }
            configure(pango, s, within, scale, false);
        }
    }
    layout->shown = laidOut;
    if (!fitted && s.truncation == TruncationMode::head && !isSingleLine(s) && !laidOut.empty()) {
        layout->shown = cutHead(pango, laidOut, s, within, scale);
        layout->truncated = true;
    } else if (!fitted && s.truncation != TruncationMode::none) {
        configure(pango, s, within, scale, true);
        layout->truncated = pango_layout_is_ellipsized(pango);
    }
    layout->scale = scale;
    layout->extents = logicalExtents(pango);
    layout_ = std::move(layout);
}

const std::string& TextLayout::text() const { return layout_->text; }
const TextStyle& TextLayout::style() const { return layout_->style; }
Size TextLayout::size() const { return layout_->extents.size; }
double TextLayout::scaleFactor() const { return layout_->scale; }
bool TextLayout::isTruncated() const { return layout_->truncated; }
std::string TextLayout::shownText() const { return layout_->shown; }

int TextLayout::lineCount() const {
    std::lock_guard lock(detail::textLock());
    return pango_layout_get_line_count(layout_->pango);
}

std::vector<std::filesystem::path> TextLayout::fontFiles() const {
    std::lock_guard lock(detail::textLock());
    std::vector<std::filesystem::path> files;
    for (GSList* line = pango_layout_get_lines_readonly(layout_->pango); line != nullptr; line = line->next) {
        for (GSList* run = static_cast<PangoLayoutLine*>(line->data)->runs; run != nullptr; run = run->next) {
            PangoFont* font = static_cast<PangoGlyphItem*>(run->data)->item->analysis.font;
            if (font == nullptr || !PANGO_IS_FC_FONT(font)) continue;
            FcChar8* file = nullptr;
            if (FcPatternGetString(pango_fc_font_get_pattern(PANGO_FC_FONT(font)), FC_FILE, 0, &file) !=
                FcResultMatch) {
                continue;
            }
            std::filesystem::path path(reinterpret_cast<const char*>(file));
            if (std::find(files.begin(), files.end(), path) == files.end()) files.push_back(std::move(path));
        }
    }
    return files;
}

void TextLayout::draw(Canvas& canvas, const Rect& frame) const {
    const Layout& layout = *layout_;
    const double free = frame.width() - layout.extents.width();
    double across = 0;
    if (layout.style.alignment == TextAlignment::center) across = free / 2;
    if (layout.style.alignment == TextAlignment::trailing) across = free;
    const Point origin{frame.minX() + across - layout.extents.minX(), frame.minY() - layout.extents.minY()};

    auto show = [&](Canvas& target) {
        std::lock_guard lock(detail::textLock());
        cairo_t* context = target.context();
        cairo_save(context);
        detail::setSourceColor(context, layout.style.color);
        cairo_move_to(context, origin.x, origin.y);
        pango_cairo_show_layout(context, layout.pango);
        cairo_restore(context);
    };
    if (layout.style.shadow) {
        canvas.drawWithShadow(*layout.style.shadow, show);
    } else {
        show(canvas);
    }
}

Rect boundingRect(const std::string& text, const TextStyle& style, Size within) {
    return {{0, 0}, TextLayout(text, style, within).size()};
}

}  // namespace graphics
