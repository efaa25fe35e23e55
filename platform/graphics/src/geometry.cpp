/*
 * Implements rectangle and affine-transform arithmetic: intersecting and joining rectangles,
 * building, composing and inverting transforms, and mapping a rectangle through a transform to the
 * upright box around its image.
 */
#include "graphics/geometry.hpp"

#include <algorithm>
#include <cmath>

namespace graphics {

Rect Rect::intersection(const Rect& other) const {
    const double left = std::max(minX(), other.minX());
    const double top = std::max(minY(), other.minY());
    const double right = std::min(maxX(), other.maxX());
    const double bottom = std::min(maxY(), other.maxY());
    // Rectangles that only touch, or do not meet, give the default empty rectangle rather than a
    // negative size.
    if (right <= left || bottom <= top) return {};
    return {left, top, right - left, bottom - top};
}

// An empty operand still counts by its position: joining (0, 0, 0, 0) with (5, 5, 1, 1) spans (0,
// 0) to (6, 6).
Rect Rect::unionWith(const Rect& other) const {
    const double left = std::min(minX(), other.minX());
    const double top = std::min(minY(), other.minY());
    return {left, top, std::max(maxX(), other.maxX()) - left, std::max(maxY(), other.maxY()) - top};
}

AffineTransform AffineTransform::rotation(double radians) {
    const double cosine = std::cos(radians);
    const double sine = std::sin(radians);
    return {cosine, sine, -sine, cosine, 0, 0};
}

// The result applies this transform first and then o. This transform's translation is itself
// mapped through o's matrix before o's own offset is added.
AffineTransform AffineTransform::concatenating(const AffineTransform& o) const {
    return {
        a * o.a + b * o.c,
        a * o.b + b * o.d,
        c * o.a + d * o.c,
        c * o.b + d * o.d,
        tx * o.a + ty * o.c + o.tx,
        tx * o.b + ty * o.d + o.ty,
    };
}

std::optional<AffineTransform> AffineTransform::inverted() const {
    const double determinant = a * d - b * c;
    // A zero, infinite or NaN determinant means there is no inverse. Otherwise the inverse's
    // translation is the original translation negated and passed through the inverse matrix.
    if (determinant == 0 || !std::isfinite(determinant)) return std::nullopt;
    const double ia = d / determinant;
    const double ib = -b / determinant;
    const double ic = -c / determinant;
    const double id = a / determinant;
    return AffineTransform{ia, ib, ic, id, -(tx * ia + ty * ic), -(tx * ib + ty * id)};
}

// A rotated or skewed rectangle maps to a parallelogram. The extremes of its four corners give the
// smallest upright box that holds it.
Rect AffineTransform::apply(const Rect& rect) const {
    const Point corners[] = {
        apply(Point{rect.minX(), rect.minY()}),
        apply(Point{rect.maxX(), rect.minY()}),
        apply(Point{rect.minX(), rect.maxY()}),
        apply(Point{rect.maxX(), rect.maxY()}),
    };
    double left = corners[0].x, right = corners[0].x, top = corners[0].y, bottom = corners[0].y;
    for (const Point& corner : corners) {
        left = std::min(left, corner.x);
        right = std::max(right, corner.x);
        top = std::min(top, corner.y);
        bottom = std::max(bottom, corner.y);
    }
    return {left, top, right - left, bottom - top};
}

}  // namespace graphics
