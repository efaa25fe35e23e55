/*
 * Collects the changed areas of a screen as a short list of rectangles. add grows a new rectangle
 * by absorbing each stored one it overlaps or can join at no extra area, then scans again, because
 * the grown rectangle may now reach others. Past eight rectangles, all of them merge into one
 * bounding rectangle. inPixels maps each rectangle to pixels, rounds it outward and cuts it to the
 * surface.
 */
#include "damage.hpp"

#include <algorithm>
#include <cmath>

namespace ui::detail {

namespace {

// More rectangles than this merge into one: each costs a pass over what it touches.
constexpr std::size_t maximumRects = 8;

double area(const Rect& rect) { return rect.isEmpty() ? 0 : rect.width() * rect.height(); }

bool overlaps(const Rect& a, const Rect& b) {
    // Edges compare with <=, so rectangles that only touch count as overlapping and merge.
    return a.minX() <= b.maxX() && b.minX() <= a.maxX() && a.minY() <= b.maxY() && b.minY() <= a.maxY();
}

}  // namespace

void Damage::add(const Rect& rect) {
    if (rect.isEmpty()) return;
    Rect merged = rect;
    for (bool mergedAny = true; mergedAny;) {
        mergedAny = false;
        for (auto existing = rects_.begin(); existing != rects_.end(); ++existing) {
            const Rect both = existing->unionWith(merged);
            // (0,0,10,10) with (5,0,10,10) overlaps and merges into (0,0,15,10); with (30,0,10,10)
            // the union's area of 400 exceeds 100 + 100, so the two stay apart.
            if (overlaps(*existing, merged) || area(both) <= area(*existing) + area(merged)) {
                merged = both;
                // Erasing invalidates the iterator, so the loop breaks and the outer loop rescans
                // from the start with the grown rectangle.
                rects_.erase(existing);
                mergedAny = true;
                break;
            }
        }
    }
    rects_.push_back(merged);
    if (rects_.size() > maximumRects) {
        // Starting from the first rectangle and unioning every one, the first included again,
        // yields the bounds of all of them.
        Rect all = rects_.front();
        for (const Rect& each : rects_) all = all.unionWith(each);
        rects_ = {all};
    }
}

void Damage::add(const Damage& other) {
    for (const Rect& rect : other.rects_) add(rect);
}

bool Damage::intersects(const Rect& rect) const {
    return std::any_of(rects_.begin(), rects_.end(), [&](const Rect& each) { return overlaps(each, rect); });
}

std::vector<Rect> Damage::inPixels(const AffineTransform& toPixels, int width, int height) const {
    std::vector<Rect> pixels;
    const Rect surface(0, 0, width, height);
    for (const Rect& rect : rects_) {
        const Rect mapped = toPixels.apply(rect);
        // Rounding outward covers every pixel the rectangle touches: x from 1.5 to 3.2 becomes
        // pixels 1 to 4.
        const double left = std::floor(mapped.minX()), top = std::floor(mapped.minY());
        const Rect whole = Rect(left, top, std::ceil(mapped.maxX()) - left, std::ceil(mapped.maxY()) - top)
                               .intersection(surface);
        // Rectangles that fall wholly off the surface are dropped.
        if (!whole.isEmpty()) pixels.push_back(whole);
    }
    return pixels;
}

}  // namespace ui::detail
