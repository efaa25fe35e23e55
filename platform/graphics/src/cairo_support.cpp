/*
 * Turns the graphics layer's paths and paints into cairo calls on a given context. appendPath
 * throws away the context's current path and rebuilds it one element at a time. setSource makes a
 * colour, a linear gradient or a radial gradient the context's source, placing gradient points and
 * radii relative to the frame the caller passes. Each gradient pattern is handed to the context
 * and then released, so the context keeps it alive for as long as it is the source.
 */
#include "cairo_support.hpp"

#include <algorithm>
#include <type_traits>

namespace graphics::detail {

namespace {

// Sorts a copy by location, then clamps each location to 0–1 as it is added. The stable sort keeps
// stops that share a location in their given order, which lets cairo draw a hard edge there. For
// example, locations 0.9 and 1.2 become 0.9 then 1.
void addStops(cairo_pattern_t* pattern, const std::vector<GradientStop>& stops) {
    std::vector<GradientStop> sorted = stops;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const GradientStop& a, const GradientStop& b) { return a.location < b.location; });
    for (const GradientStop& stop : sorted) {
        cairo_pattern_add_color_stop_rgba(pattern, std::clamp(stop.location, 0.0, 1.0), stop.color.red,
                                          stop.color.green, stop.color.blue, stop.color.alpha);
    }
}

}  // namespace

void appendPath(cairo_t* context, const Path& path) {
    cairo_new_path(context);
    for (const Path::Element& element : path.elements()) {
        const auto& p = element.points;
        switch (element.kind) {
            // Each kind reads only the points it needs: one for move and line, three for a curve
            // (two controls, then the end), none for close.
            case Path::Element::Kind::move: cairo_move_to(context, p[0].x, p[0].y); break;
            case Path::Element::Kind::line: cairo_line_to(context, p[0].x, p[0].y); break;
            case Path::Element::Kind::curve:
                cairo_curve_to(context, p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y);
                break;
            case Path::Element::Kind::close: cairo_close_path(context); break;
        }
    }
}

void setSourceColor(cairo_t* context, Color color) {
    cairo_set_source_rgba(context, color.red, color.green, color.blue, color.alpha);
}

void setSource(cairo_t* context, const Paint& paint, const Rect& frame) {
    std::visit(
        [&](const auto& value) {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, Color>) {
                setSourceColor(context, value);
            } else if constexpr (std::is_same_v<T, LinearGradient>) {
                const Point start = value.startPoint.in(frame);
                const Point end = value.endPoint.in(frame);
                cairo_pattern_t* pattern = cairo_pattern_create_linear(start.x, start.y, end.x, end.y);
                addStops(pattern, value.stops);
                // PAD carries the first and last stops' colours past the gradient's ends instead
                // of leaving those areas transparent.
                cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
                cairo_set_source(context, pattern);
                cairo_pattern_destroy(pattern);
            } else {
                // Circles in the unit square, stretched over the frame into ellipses.
                cairo_pattern_t* pattern =
                    cairo_pattern_create_radial(value.center.x, value.center.y, value.startRadiusFraction,
                                                value.center.x, value.center.y, value.endRadiusFraction);
                addStops(pattern, value.stops);
                cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
                // The floor keeps the inverse scale finite when the frame has zero width or
                // height.
                const double width = std::max(frame.width(), 1e-9);
                const double height = std::max(frame.height(), 1e-9);
                cairo_matrix_t userToUnit;
                // Pattern space is the unit square: a user point p maps to ((p.x − minX)/width,
                // (p.y − minY)/height). In a frame at (10, 20) sized 100×50, the point (60, 45)
                // lands at (0.5, 0.5).
                cairo_matrix_init_scale(&userToUnit, 1 / width, 1 / height);
                cairo_matrix_translate(&userToUnit, -frame.minX(), -frame.minY());
                cairo_pattern_set_matrix(pattern, &userToUnit);
                cairo_set_source(context, pattern);
                cairo_pattern_destroy(pattern);
            }
        },
        paint);
}

}  // namespace graphics::detail
