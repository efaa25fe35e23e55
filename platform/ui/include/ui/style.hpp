#pragma once

#include <utility>
#include <vector>

#include "graphics/color.hpp"
#include "graphics/font.hpp"
#include "graphics/paint.hpp"
#include "graphics/text.hpp"

namespace ui {

using graphics::Font;
using graphics::FontWeight;
using graphics::GradientStop;
using graphics::TextAlignment;
using graphics::TruncationMode;

// What shapes are filled or stroked with and texts are drawn in: a colour or a gradient,
// placed in the frame of what it paints.
struct ShapeStyle {
    graphics::Paint paint;

    ShapeStyle(graphics::Color color) : paint(color) {}                    // NOLINT
    ShapeStyle(graphics::LinearGradient gradient) : paint(std::move(gradient)) {}      // NOLINT
    ShapeStyle(graphics::EllipticalGradient gradient) : paint(std::move(gradient)) {}  // NOLINT

    bool operator==(const ShapeStyle&) const = default;

    // A solid colour's value, when the style is one.
    const graphics::Color* color() const { return std::get_if<graphics::Color>(&paint); }
};

// Colours spread evenly along a line from `start` to `end` (unit points of the frame).
graphics::LinearGradient linearGradient(const std::vector<graphics::Color>& colors,
                                        graphics::UnitPoint start = graphics::UnitPoint::top(),
                                        graphics::UnitPoint end = graphics::UnitPoint::bottom());

}  // namespace ui
