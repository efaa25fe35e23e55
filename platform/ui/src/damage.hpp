#pragma once

#include <vector>

#include "graphics/geometry.hpp"

namespace ui::detail {

using graphics::AffineTransform;
using graphics::Rect;

// The parts of a screen to draw again: a few rectangles (screen points) whose union holds every
// change. Rectangles that overlap, or whose common bounds cost no more to draw than both, merge;
// past a handful they all merge into one.
class Damage {
public:
    void add(const Rect& rect);
    void add(const Damage& other);
    bool isEmpty() const { return rects_.empty(); }
    bool intersects(const Rect& rect) const;
    const std::vector<Rect>& rects() const { return rects_; }

    // The rectangles on a surface of `width` × `height` pixels that `toPixels` (a scale and a
    // move) maps the points to, grown to whole pixels and cut to the surface.
    std::vector<Rect> inPixels(const AffineTransform& toPixels, int width, int height) const;

private:
    std::vector<Rect> rects_;
};

}  // namespace ui::detail
