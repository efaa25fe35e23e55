/*
 * Draws the app's raised push button. AppButtonMetrics::forSize turns the space offered into
 * rectangles for the rim, the darker edge and the face. AppButton::body reads that space through a
 * GeometryReader and stacks a white, shadowed rim behind a top-aligned stack of edge, face and
 * ButtonShadeShape, with the folded label laid over it. The three colour functions return blue
 * values for primary and pink for secondary.
 */
#include "views/app_button.hpp"

#include <algorithm>
#include <cmath>

#include "ui/button.hpp"
#include "ui/color.hpp"
#include "ui/geometry_reader.hpp"
#include "ui/shapes.hpp"
#include "ui/stacks.hpp"
#include "ui/text.hpp"
#include "views/display_title.hpp"

namespace quimbel {

namespace {

constexpr double rimWidth = 5;  // the rim is this much larger than the offered space
constexpr double edgeBand = 5;  // the edge colour's band below the face
// The shade colour is drawn at half strength, so the face colour shows through it.
constexpr double shadeOpacity = 0.5;
constexpr double labelSize = 18;
constexpr double labelTracking = 2;
constexpr double labelMinimumScale = 0.6;

// Negative, NaN and infinite lengths all become 0, so an unbounded proposal from the container
// gives a zero-size button and never NaN geometry.
double nonNegative(double length) { return std::isfinite(length) ? std::max(0.0, length) : 0.0; }

}  // namespace

graphics::Color edgeColor(AppButtonStyle style) {
    return style == AppButtonStyle::primary ? graphics::Color::rgb255(82, 96, 250) : graphics::Color::rgb255(254, 72, 114);
}

graphics::Color faceColor(AppButtonStyle style) {
    return style == AppButtonStyle::primary ? graphics::Color::rgb255(100, 116, 253)
                                            : graphics::Color::rgb255(254, 92, 128);
}

graphics::Color shadeColor(AppButtonStyle style) {
    return style == AppButtonStyle::primary ? graphics::Color::rgb255(122, 136, 255)
                                            : graphics::Color::rgb255(255, 122, 148);
}

// Traced for a 113 × 41 face: radius 20.5, mx 56.5. The path starts at (36, 0), turns from the top
// of the circle centred at (20.5, 20.5) through its left side to its bottom, runs along the bottom
// to the slant's foot at (77, 41), and closes back up to (36, 0).
graphics::Path ButtonShadeShape::path(const ui::Rect& rect) const {
    // Worked out in the rectangle's own space, whose origin is its top-left corner.
    const double middleX = rect.width() / 2;
    const double radius = rect.height() / 2;
    const auto at = [&rect](double x, double y) { return graphics::Point{rect.minX() + x, rect.minY() + y}; };
    graphics::Path path;
    path.moveTo(at(middleX - radius, 0));
    path.addArc(at(radius, radius), radius, graphics::degreesToRadians(270), graphics::degreesToRadians(90),
                graphics::ArcDirection::decreasingAngle);
    path.lineTo(at(middleX + radius, rect.height()));
    path.close();
    return path;
}

// Example: an offer of 113 × 46 gives a rim of 118 × 51 at the origin, an edge of 113 × 46 and a
// face of 113 × 41 both at (2.5, 2.5), a corner radius of 20.5 and a label padding of 10.25. An
// offer 5 high gives a face height of 0.
AppButtonMetrics AppButtonMetrics::forSize(ui::Size offered) {
    const double width = nonNegative(offered.width);
    const double height = nonNegative(offered.height);
    const double faceHeight = nonNegative(height - edgeBand);
    const double inset = rimWidth / 2;
    AppButtonMetrics metrics;
    metrics.rim = ui::Rect(0, 0, width + rimWidth, height + rimWidth);
    // The edge and the face sit inset by half the rim's extra size, so the rim shows 2.5 points on
    // every side.
    metrics.edge = ui::Rect(inset, inset, width, height);
    metrics.face = ui::Rect(inset, inset, width, faceHeight);
    // Half the face height makes the face a pill; the edge uses the same radius, so its lower
    // corners match the face's.
    metrics.cornerRadius = faceHeight / 2;
    metrics.labelPadding = faceHeight * 0.25;
    return metrics;
}

ui::View AppButton::body() const {
    const auto style = this->style;
    const auto label = displayTitle(text);
    // The closure captures style, label and action by value, so it does not depend on this view
    // object. The label is folded once, outside the closure.
    return ui::GeometryReader([style, label, action = action](const ui::GeometryProxy& proxy) {
        const auto metrics = AppButtonMetrics::forSize(proxy.size);
        const auto corners = graphics::CornerStyle::continuous;
        const double width = metrics.edge.width();

        const auto rim = ui::RoundedRectangle(metrics.cornerRadius, corners)
                             .fill(graphics::Color::white())
                             .frame(metrics.rim.width(), metrics.rim.height())
                             .shadow(graphics::Color::black(0.15), 0, 0, 2.63);
        const auto title = ui::Text(label)
                               .font(ui::Font::custom("Airfool", labelSize))
                               .tracking(labelTracking)
                               .foregroundStyle(graphics::Color::white())
                               .lineLimit(1)
                               .minimumScaleFactor(labelMinimumScale)
                               .truncationMode(ui::TruncationMode::tail)
                               .padding(ui::Edges::horizontal(), metrics.labelPadding);
        // With top alignment, the edge and the face share their top edge, so the edge's extra 5
        // points show as the darker band along the bottom. The shade uses the face's frame.
        const auto body =
            ui::ZStack(ui::Alignment::top,
                       {ui::RoundedRectangle(metrics.cornerRadius, corners)
                            .fill(edgeColor(style))
                            .frame(width, metrics.edge.height()),
                        ui::RoundedRectangle(metrics.cornerRadius, corners)
                            .fill(faceColor(style))
                            .frame(width, metrics.face.height()),
                        ui::Shape(ButtonShadeShape{})
                            .fill(shadeColor(style).withOpacity(shadeOpacity))
                            .frame(width, metrics.face.height())})
                .overlay(title);
        // The whole stack, rim included, is the button's content, and `action` runs as it is
        // given.
        return ui::Button(action, ui::ZStack({rim, body}));
    });
}

}  // namespace quimbel
