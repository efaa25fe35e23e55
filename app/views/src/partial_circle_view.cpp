/*
 * Draws a progress ring. PartialCircleShape turns the bound percentage into a path, and
 * PartialCircleView strokes that path 4 wide with round caps in pink.
 */
#include "views/partial_circle_view.hpp"

#include <cmath>

#include "graphics/color.hpp"
#include "graphics/stroke.hpp"
#include "ui/shapes.hpp"

namespace quimbel {

graphics::Path PartialCircleShape::path(const ui::Rect& rect) const {
    const double percent = progress.get();
    graphics::Path path;
    // The NaN test comes first because NaN fails both comparisons below.
    if (std::isnan(percent) || percent <= 0) return path;
    if (percent >= 100) return graphics::Path::ellipse(rect);
    // The radius is half the width, whatever the height. Example: 25 ends at 25 × 3.6 − 90 = 0°, a
    // quarter arc from the top (-90°) to the right side.
    path.addArc(rect.center(), rect.width() / 2, graphics::degreesToRadians(-90),
                graphics::degreesToRadians(percent * 3.6 - 90), graphics::ArcDirection::increasingAngle);
    return path;
}

ui::View PartialCircleView::body() const {
    graphics::StrokeStyle stroke;
    stroke.lineWidth = 4;
    stroke.cap = graphics::LineCap::round;
    stroke.join = graphics::LineJoin::miter;
    stroke.miterLimit = 10;
    return ui::Shape(PartialCircleShape{progress}).stroke(graphics::Color::rgb255(254, 72, 114), stroke);
}

}  // namespace quimbel
