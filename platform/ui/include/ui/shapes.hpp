#pragma once

#include <concepts>
#include <functional>
#include <memory>

#include "graphics/path.hpp"
#include "graphics/stroke.hpp"
#include "ui/view.hpp"

namespace ui {

// An outline for any rectangle. As a view it fills the frame it is offered with the
// environment's foreground style; fill() and stroke() choose the paint. Shapes also clip
// (clipShape) and are not interpolated: a changed outline is drawn at once.
class Shape : public View {
public:
    using Outline = std::function<graphics::Path(const Rect&)>;

    explicit Shape(Outline outline);
    // A shape of your own: any value with `graphics::Path path(const Rect&) const`.
    template <typename S>
        requires(!std::derived_from<S, View>) && requires(const S& shape, const Rect& rect) {
            { shape.path(rect) } -> std::convertible_to<graphics::Path>;
        }
    Shape(S shape) : Shape(Outline([shape](const Rect& rect) { return shape.path(rect); })) {}  // NOLINT

    graphics::Path path(const Rect& rect) const;

    View fill(const ShapeStyle& style) const;
    View stroke(const ShapeStyle& style, const graphics::StrokeStyle& stroke) const;
    View stroke(const ShapeStyle& style, double lineWidth = 1) const;

    // What the view holds (internal).
    struct Description;

private:
    explicit Shape(std::shared_ptr<const Description> description);
    std::shared_ptr<const Description> description_;
};

class Rectangle : public Shape {
public:
    Rectangle();
};

class RoundedRectangle : public Shape {
public:
    explicit RoundedRectangle(double cornerRadius, graphics::CornerStyle style = graphics::CornerStyle::circular);
};

// The circle of the shorter side, centred.
class Circle : public Shape {
public:
    Circle();
};

// The ellipse inscribed in the frame.
class Ellipse : public Shape {
public:
    Ellipse();
};

// A rounded rectangle whose corner radius is half its shorter side.
class Capsule : public Shape {
public:
    Capsule();
};

}  // namespace ui
