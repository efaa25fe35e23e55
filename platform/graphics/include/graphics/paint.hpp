#pragma once

#include <variant>
#include <vector>

#include "graphics/color.hpp"
#include "graphics/geometry.hpp"

namespace graphics {

// A point given as fractions of a rectangle's width and height: (0, 0) is the top-left corner,
// (1, 1) the bottom-right one.
struct UnitPoint {
    double x = 0.5;
    double y = 0.5;

    static UnitPoint center() { return {0.5, 0.5}; }
    static UnitPoint top() { return {0.5, 0}; }
    static UnitPoint bottom() { return {0.5, 1}; }
    static UnitPoint leading() { return {0, 0.5}; }
    static UnitPoint trailing() { return {1, 0.5}; }
    static UnitPoint topLeading() { return {0, 0}; }
    static UnitPoint topTrailing() { return {1, 0}; }
    static UnitPoint bottomLeading() { return {0, 1}; }
    static UnitPoint bottomTrailing() { return {1, 1}; }

    Point in(const Rect& rect) const { return {rect.minX() + x * rect.width(), rect.minY() + y * rect.height()}; }
    bool operator==(const UnitPoint&) const = default;
};

struct GradientStop {
    Color color;
    double location = 0;  // 0 to 1 along the gradient
    bool operator==(const GradientStop&) const = default;
};

// Colours along the line from `startPoint` to `endPoint`; beyond its ends the end colours go on.
struct LinearGradient {
    std::vector<GradientStop> stops;
    UnitPoint startPoint = UnitPoint::top();
    UnitPoint endPoint = UnitPoint::bottom();
    bool operator==(const LinearGradient&) const = default;
};

// Colours on ellipses around `center` whose radii are fractions of the rectangle's width and
// height: `endRadiusFraction` 0.5 reaches the ellipse inscribed in the rectangle. Beyond the
// last ellipse the last colour fills the rest.
struct EllipticalGradient {
    std::vector<GradientStop> stops;
    UnitPoint center = UnitPoint::center();
    double startRadiusFraction = 0;
    double endRadiusFraction = 0.5;
    bool operator==(const EllipticalGradient&) const = default;
};

// What a shape is filled or stroked with. Gradients are placed in a rectangle (the shape's
// frame) through their unit points.
using Paint = std::variant<Color, LinearGradient, EllipticalGradient>;

}  // namespace graphics
