#pragma once

#include <cmath>
#include <limits>
#include <numbers>
#include <optional>

namespace graphics {

// Points and sizes are in points: one unit of the canvas before any scale is applied.
struct Point {
    double x = 0;
    double y = 0;

    Point operator+(Point other) const { return {x + other.x, y + other.y}; }
    Point operator-(Point other) const { return {x - other.x, y - other.y}; }
    Point operator*(double factor) const { return {x * factor, y * factor}; }
    bool operator==(const Point&) const = default;
};

struct Size {
    double width = 0;
    double height = 0;

    // A size without limits, for measuring what something would take when nothing holds it.
    static Size unbounded() {
        constexpr double infinity = std::numeric_limits<double>::infinity();
        return {infinity, infinity};
    }
    Size operator*(double factor) const { return {width * factor, height * factor}; }
    bool isEmpty() const { return !(width > 0 && height > 0); }
    bool operator==(const Size&) const = default;
};

// Distances inward from each edge of a rectangle.
struct EdgeInsets {
    double top = 0;
    double leading = 0;
    double bottom = 0;
    double trailing = 0;

    static EdgeInsets all(double inset) { return {inset, inset, inset, inset}; }
    bool operator==(const EdgeInsets&) const = default;
};

// A rectangle of positive or zero size; y grows downwards, so the origin is the top-left corner.
struct Rect {
    Point origin;
    Size size;

    Rect() = default;
    Rect(Point origin, Size size) : origin(origin), size(size) {}
    Rect(double x, double y, double width, double height) : origin{x, y}, size{width, height} {}

    double x() const { return origin.x; }
    double y() const { return origin.y; }
    double width() const { return size.width; }
    double height() const { return size.height; }
    double minX() const { return origin.x; }
    double minY() const { return origin.y; }
    double midX() const { return origin.x + size.width / 2; }
    double midY() const { return origin.y + size.height / 2; }
    double maxX() const { return origin.x + size.width; }
    double maxY() const { return origin.y + size.height; }
    Point center() const { return {midX(), midY()}; }

    bool isEmpty() const { return size.isEmpty(); }
    bool contains(Point point) const {
        return point.x >= minX() && point.x < maxX() && point.y >= minY() && point.y < maxY();
    }
    Rect offsetBy(double dx, double dy) const { return {origin.x + dx, origin.y + dy, size.width, size.height}; }
    // Shrinks by dx on the left and right and dy at the top and bottom (grows when negative).
    Rect insetBy(double dx, double dy) const {
        return {origin.x + dx, origin.y + dy, size.width - 2 * dx, size.height - 2 * dy};
    }
    Rect inset(const EdgeInsets& insets) const {
        return {origin.x + insets.leading, origin.y + insets.top,
                size.width - insets.leading - insets.trailing, size.height - insets.top - insets.bottom};
    }
    // The common part; empty (at the origin) when they do not overlap.
    Rect intersection(const Rect& other) const;
    // The smallest rectangle holding both.
    Rect unionWith(const Rect& other) const;

    bool operator==(const Rect&) const = default;
};

// An affine transform with cairo's matrix convention:
//   x' = a·x + c·y + tx
//   y' = b·x + d·y + ty
// The builders that take a transform (translatedBy, scaledBy, rotatedBy) apply the new step
// first and then the transform itself, so steps read in the order a drawing applies them to
// its coordinate system.
struct AffineTransform {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static AffineTransform identity() { return {}; }
    static AffineTransform translation(double dx, double dy) { return {1, 0, 0, 1, dx, dy}; }
    static AffineTransform scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
    // Turns by `radians` from the x axis towards the y axis (clockwise on a y-down screen).
    static AffineTransform rotation(double radians);

    // This transform followed by `other`.
    AffineTransform concatenating(const AffineTransform& other) const;
    AffineTransform translatedBy(double dx, double dy) const { return translation(dx, dy).concatenating(*this); }
    AffineTransform scaledBy(double sx, double sy) const { return scale(sx, sy).concatenating(*this); }
    AffineTransform rotatedBy(double radians) const { return rotation(radians).concatenating(*this); }
    // Absent when the transform is not invertible (its determinant is zero).
    std::optional<AffineTransform> inverted() const;

    bool isIdentity() const { return *this == AffineTransform{}; }

    Point apply(Point point) const { return {a * point.x + c * point.y + tx, b * point.x + d * point.y + ty}; }
    // The linear part only: a distance is not moved by the translation.
    Size apply(Size size) const { return {a * size.width + c * size.height, b * size.width + d * size.height}; }
    // The bounding box of the transformed corners.
    Rect apply(const Rect& rect) const;

    bool operator==(const AffineTransform&) const = default;
};

inline double degreesToRadians(double degrees) { return degrees * std::numbers::pi / 180.0; }

}  // namespace graphics
