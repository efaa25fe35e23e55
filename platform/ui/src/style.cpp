/*
 * Places a size inside a container by an alignment, and builds linear gradients whose stops are
 * spaced evenly from start to end.
 */
#include "ui/geometry.hpp"
#include "ui/style.hpp"

namespace ui {

Point Alignment::place(Size size, const Rect& container) const {
    double x = container.minX();
    double y = container.minY();
    switch (horizontal) {
    case HorizontalAlignment::leading: break;
    // Centering splits the spare width evenly. In a container at x 10 with width 100, a width of
    // 40 lands at x 40.
    case HorizontalAlignment::center: x += (container.width() - size.width) / 2; break;
    case HorizontalAlignment::trailing: x += container.width() - size.width; break;
    }
    switch (vertical) {
    case VerticalAlignment::top: break;
    case VerticalAlignment::center: y += (container.height() - size.height) / 2; break;
    case VerticalAlignment::bottom: y += container.height() - size.height; break;
    }
    return {x, y};
}

graphics::LinearGradient linearGradient(const std::vector<graphics::Color>& colors, graphics::UnitPoint start,
                                        graphics::UnitPoint end) {
    graphics::LinearGradient gradient;
    gradient.startPoint = start;
    gradient.endPoint = end;
    for (std::size_t index = 0; index < colors.size(); ++index) {
        // Stops are spaced evenly: three colours sit at 0, 0.5 and 1. A single colour sits at 0,
        // which also avoids dividing by zero.
        const double location = colors.size() > 1 ? static_cast<double>(index) / static_cast<double>(colors.size() - 1) : 0;
        gradient.stops.push_back({colors[index], location});
    }
    return gradient;
}

}  // namespace ui
