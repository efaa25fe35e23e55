#pragma once

#include <functional>
#include <string>

#include "graphics/color.hpp"
#include "graphics/path.hpp"
#include "ui/geometry.hpp"
#include "ui/view.hpp"

namespace quimbel {

// The two colour looks of the app's button: blue and pink.
enum class AppButtonStyle { primary, secondary };

// The darker band along the bottom, the face and the light shade over the face's left half.
graphics::Color edgeColor(AppButtonStyle style);
graphics::Color faceColor(AppButtonStyle style);
graphics::Color shadeColor(AppButtonStyle style);

// The light shade of a button face: the left half of a pill as high as the rectangle, cut off
// on the right by a slanted line from (mx − h/2, top) to (mx + h/2, bottom), mx being the
// rectangle's horizontal middle and h its height.
struct ButtonShadeShape {
    graphics::Path path(const ui::Rect& rect) const;
};

// Where the parts of an app button go for the size its container offers, in the offered
// space's own coordinates. The rim reaches 5 beyond that space at the right and the bottom.
// Sizes that would be negative (a height of 5 or less) are 0.
struct AppButtonMetrics {
    ui::Rect rim;
    ui::Rect edge;
    ui::Rect face;  // the shade covers the same rectangle
    double cornerRadius = 0;
    double labelPadding = 0;  // left and right of the label

    static AppButtonMetrics forSize(ui::Size offered);
};

// The app's raised, pill-shaped push button: a white rim with a hard shadow, a darker bottom
// edge, a light shade over the left half, and a one-line label in "Airfool" 18 with letter
// spacing 2 (shrinking to 0.6 before it is cut off at the end). It takes the whole space it is
// offered, so callers give it a frame. The label goes through the title rule; `action` runs
// on each tap.
struct AppButton {
    AppButtonStyle style = AppButtonStyle::primary;
    std::string text;
    std::function<void()> action;

    ui::View body() const;
};

}  // namespace quimbel
