/*
 * Blends a tree of animated layers over a 4:2:0 limited-range BT.709 frame. On each call blendInto
 * gathers every layer's presentation at that time and renders the tree again only when that state
 * differs from the last one drawn; otherwise it reuses the pixels and row extents from before.
 * After drawing, each row's span from its first to its last non-transparent pixel is recorded, so
 * blending skips transparent columns. Luma is blended pixel by pixel, and each colour difference
 * once per 2 × 2 block, as premultiplied colour over the frame.
 */
#include "overlay_picture.hpp"

#include <algorithm>
#include <cmath>

#include "graphics/canvas.hpp"
#include "graphics/renderer.hpp"

namespace media::composition {

namespace {

// Only these four properties are compared, so a change confined to any other property does not
// cause a redraw.
bool sameState(const graphics::Layer::Presentation& a, const graphics::Layer::Presentation& b) {
    return a.opacity == b.opacity && a.position == b.position && a.transform == b.transform &&
           a.backgroundColor == b.backgroundColor;
}

// Depth-first, parent before sublayers, so two states taken from the same tree line up entry by
// entry.
void collectState(const graphics::Layer& layer, double seconds, std::vector<graphics::Layer::Presentation>& state) {
    state.push_back(layer.presentation(seconds));
    for (const auto& sublayer : layer.sublayers()) collectState(*sublayer, seconds, state);
}

// BT.709 in limited range: luma and the two colour differences of 8-bit R, G, B.
constexpr double kLumaScale = 219.0 / 255.0;
constexpr double kChromaScale = 224.0 / 255.0;

// Gives 0 for black and 219 for white; with the offset of 16 added when blending, these become 16
// and 235.
double luma(double red, double green, double blue) {
    return kLumaScale * (0.2126 * red + 0.7152 * green + 0.0722 * blue);
}
// The three weights sum to zero, so any grey gives no difference and ends at the neutral value of
// 128.
double blueDifference(double red, double green, double blue) {
    return kChromaScale * (-0.114572 * red - 0.385428 * green + 0.5 * blue);
}
double redDifference(double red, double green, double blue) {
    return kChromaScale * (0.5 * red - 0.454153 * green - 0.045847 * blue);
}

// std::lround returns a long, hence the long bounds; results are rounded and held to 0–255.
std::uint8_t toByte(double value) { return static_cast<std::uint8_t>(std::clamp(std::lround(value), 0L, 255L)); }

struct Premultiplied {
    double alpha = 0;  // 0 to 1
    double red = 0;    // 0 to 255, already multiplied by alpha
    double green = 0;
    double blue = 0;
};

// Alpha is the top byte, scaled to 0–1, and red, green and blue follow it from high to low, left
// at 0–255.
Premultiplied premultiplied(std::uint32_t word) {
    return {static_cast<double>(word >> 24) / 255.0, static_cast<double>((word >> 16) & 0xff),
            static_cast<double>((word >> 8) & 0xff), static_cast<double>(word & 0xff)};
}

// Blends columns [first, end) of one row of the overlay into one row of luma.
void blendLumaRow(const std::uint32_t* overlay, int first, int end, std::uint8_t* lumaRow) {
    for (int x = first; x < end; ++x) {
        if ((overlay[x] >> 24) == 0) continue;
        const Premultiplied over = premultiplied(overlay[x]);
        // For half-transparent white (alpha 0.5, colour 127.5) over luma 100: 50 + 8 + 109.5 =
        // 167.5, which becomes 168.
        lumaRow[x] = toByte((1 - over.alpha) * lumaRow[x] + 16 * over.alpha + luma(over.red, over.green, over.blue));
    }
}

// Blends the 2 × 2 blocks of two rows of the overlay that begin in columns [first, end) into
// one row of each colour difference (averaged, premultiplied).
void blendChromaRows(const std::uint32_t* top, const std::uint32_t* bottom, int first, int end, int width,
                     std::uint8_t* blueRow, std::uint8_t* redRow) {
    // Each of the four pixels adds a quarter, so a block of opaque pixels reaches alpha 1.
    const std::uint32_t* rows[2] = {top, bottom};
    for (int x = first; x < end; x += 2) {
        Premultiplied block;
        for (const std::uint32_t* row : rows) {
            // The width check keeps the block from reading beyond the last column.
            for (int dx = 0; dx < 2 && x + dx < width; ++dx) {
                const Premultiplied pixel = premultiplied(row[x + dx]);
                block.alpha += pixel.alpha / 4;
                block.red += pixel.red / 4;
                block.green += pixel.green / 4;
                block.blue += pixel.blue / 4;
            }
        }
        // A block whose four pixels are all transparent leaves the frame's colour unchanged.
        if (block.alpha == 0) continue;
        std::uint8_t& blue = blueRow[x / 2];
        std::uint8_t& red = redRow[x / 2];
        blue = toByte((1 - block.alpha) * blue + 128 * block.alpha + blueDifference(block.red, block.green, block.blue));
        red = toByte((1 - block.alpha) * red + 128 * block.alpha + redDifference(block.red, block.green, block.blue));
    }
}

}  // namespace

// The overlay holds one pixel per output pixel and one extent per output row.
OverlayPicture::OverlayPicture(std::shared_ptr<const graphics::Layer> root, graphics::Size renderSize, int width,
                               int height)
    : root_(std::move(root)), renderSize_(renderSize), pixels_(width, height), rowExtents_(height) {}

std::vector<graphics::Layer::Presentation> OverlayPicture::stateAt(double seconds) const {
    std::vector<graphics::Layer::Presentation> state;
    collectState(*root_, seconds, state);
    return state;
}

// The canvas is closed at the end of its scope, before the surface is flushed and read. A row with
// no visible pixel gets the extent {width, width}, which blending skips.
void OverlayPicture::draw(double seconds) {
    {
        graphics::Canvas canvas(pixels_);
        canvas.clear(graphics::Color::clear());
        graphics::LayerRenderer(renderSize_, graphics::GeometryOrigin::bottomLeft).render(*root_, canvas, seconds);
    }
    // Flushes pending drawing into the surface memory before it is read directly.
    cairo_surface_flush(pixels_.surface());
    for (int y = 0; y < pixels_.height(); ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(pixels_.data() + y * pixels_.stride());
        int first = 0;
        while (first < pixels_.width() && (row[first] >> 24) == 0) ++first;
        int end = pixels_.width();
        while (end > first && (row[end - 1] >> 24) == 0) --end;
        rowExtents_[static_cast<std::size_t>(y)] = {first, end};
    }
}

void OverlayPicture::blendInto(AVFrame& frame, Time time) {
    const double seconds = time.seconds();
    // The state is gathered on every call because it is the only way to find out whether the drawn
    // pixels are still current.
    auto state = stateAt(seconds);
    const bool changed = !drawn_ || state.size() != drawnState_.size() ||
                         !std::equal(state.begin(), state.end(), drawnState_.begin(), sameState);
    if (changed) {
        draw(seconds);
        drawnState_ = std::move(state);
        drawn_ = true;
    }

    // Only the area common to the frame and the overlay is blended.
    const int width = std::min(frame.width, pixels_.width());
    const int height = std::min(frame.height, pixels_.height());
    const std::uint8_t* pixels = pixels_.data();
    const std::ptrdiff_t stride = pixels_.stride();
    auto overlayRow = [&](int y) { return reinterpret_cast<const std::uint32_t*>(pixels + y * stride); };
    for (int y = 0; y < height; ++y) {
        const auto [first, end] = rowExtents_[static_cast<std::size_t>(y)];
        blendLumaRow(overlayRow(y), first, std::min(end, width), frame.data[0] + y * frame.linesize[0]);
    }
    // Rows go in pairs, so an odd last row gets no colour blend.
    for (int y = 0; y + 1 < height; y += 2) {
        const auto [firstTop, endTop] = rowExtents_[static_cast<std::size_t>(y)];
        const auto [firstBottom, endBottom] = rowExtents_[static_cast<std::size_t>(y + 1)];
        // Takes the earlier start of the two rows, since a transparent row's start is the width.
        // Clearing the low bit aligns it to a block: a start at 5 becomes 4, which is chroma
        // column 2.
        const int first = std::min(firstTop, firstBottom) & ~1;
        const int end = std::min(std::max(endTop, endBottom), width);
        if (first >= end) continue;
        blendChromaRows(overlayRow(y), overlayRow(y + 1), first, end, width, frame.data[1] + (y / 2) * frame.linesize[1],
                        frame.data[2] + (y / 2) * frame.linesize[2]);
    }
}

}  // namespace media::composition
