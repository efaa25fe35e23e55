#pragma once

#include <vector>

#include "graphics/color.hpp"
#include "graphics/paint.hpp"
#include "ui/view.hpp"

namespace ui {

// A colour as a view: it fills the frame it is offered. A clear colour draws nothing and takes
// no taps.
class Color : public View {
public:
    explicit Color(graphics::Color value);

    static Color rgb255(int red, int green, int blue, double opacity = 1) {
        return Color(graphics::Color::rgb255(red, green, blue, opacity));
    }
    static Color white(double opacity = 1) { return Color(graphics::Color::white(opacity)); }
    static Color black(double opacity = 1) { return Color(graphics::Color::black(opacity)); }
    static Color clear() { return Color(graphics::Color::clear()); }

    const graphics::Color& value() const { return value_; }
    operator ShapeStyle() const { return ShapeStyle(value_); }  // NOLINT
    operator graphics::Color() const { return value_; }         // NOLINT

private:
    graphics::Color value_;
};

// A linear gradient as a view: it fills the frame it is offered.
class LinearGradient : public View {
public:
    explicit LinearGradient(graphics::LinearGradient gradient);
    LinearGradient(std::vector<graphics::GradientStop> stops, UnitPoint start, UnitPoint end);

    const graphics::LinearGradient& gradient() const { return gradient_; }
    operator ShapeStyle() const { return ShapeStyle(gradient_); }  // NOLINT

private:
    graphics::LinearGradient gradient_;
};

// An elliptical gradient as a view: it fills the frame it is offered.
class EllipticalGradient : public View {
public:
    explicit EllipticalGradient(graphics::EllipticalGradient gradient);

    const graphics::EllipticalGradient& gradient() const { return gradient_; }
    operator ShapeStyle() const { return ShapeStyle(gradient_); }  // NOLINT

private:
    graphics::EllipticalGradient gradient_;
};

}  // namespace ui
