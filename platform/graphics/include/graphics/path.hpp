#pragma once

#include <array>
#include <optional>
#include <vector>

#include "graphics/geometry.hpp"

namespace graphics {

// Which way an arc runs. Angles are measured from the positive x axis towards the positive y
// axis, so on a y-down canvas increasing angles run clockwise on the screen.
enum class ArcDirection { increasingAngle, decreasingAngle };

// The corners of a rounded rectangle: a quarter circle, or a continuous corner whose
// curvature grows smoothly from the straight edge (a squircle-like corner that starts further
// along the edge than a circular one).
enum class CornerStyle { circular, continuous };

enum class FillRule { nonZero, evenOdd };

// An outline made of straight lines and cubic Bézier curves, in figures that may be closed.
// Arcs, ellipses and rounded corners are stored as curves, so a path can be transformed exactly.
class Path {
public:
    struct Element {
        enum class Kind { move, line, curve, close };
        Kind kind;
        // move, line: points[0]; curve: two control points and the end point; close: none.
        std::array<Point, 3> points{};
        bool operator==(const Element&) const = default;
    };

    Path() = default;

    static Path rect(const Rect& rect);
    // `radius` is limited to half the shorter side.
    static Path roundedRect(const Rect& rect, double radius, CornerStyle style = CornerStyle::continuous);
    static Path ellipse(const Rect& rect);

    void moveTo(Point point);
    // Without a current point, a line or curve starts a figure at its first point.
    void lineTo(Point point);
    void curveTo(Point control1, Point control2, Point end);
    void quadCurveTo(Point control, Point end);
    // A circular arc. With a current point, a straight line first joins it to the arc's start;
    // otherwise the arc starts a figure. Going the requested way, the arc turns less than a
    // full circle more than needed: from 270° to 90° decreasing is a half circle.
    void addArc(Point center, double radius, double startAngle, double endAngle, ArcDirection direction);
    void close();

    void addRect(const Rect& rect);
    void addRoundedRect(const Rect& rect, double radius, CornerStyle style = CornerStyle::continuous);
    void addEllipse(const Rect& rect);
    void addPath(const Path& other);

    Path transformed(const AffineTransform& transform) const;

    bool isEmpty() const { return elements_.empty(); }
    const std::vector<Element>& elements() const { return elements_; }
    std::optional<Point> currentPoint() const { return current_; }
    // The smallest rectangle holding the outline (curves at their extremes, not their control
    // points); empty at the origin for an empty path.
    Rect boundingRect() const;
    // Whether `point` lies inside the filled outline.
    bool contains(Point point, FillRule rule = FillRule::nonZero) const;

    bool operator==(const Path& other) const { return elements_ == other.elements_; }

private:
    void ensureFigure(Point point);

    std::vector<Element> elements_;
    std::optional<Point> current_;
    std::optional<Point> figureStart_;
};

}  // namespace graphics
