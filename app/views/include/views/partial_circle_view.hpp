#pragma once

#include "graphics/path.hpp"
#include "ui/geometry.hpp"
#include "ui/state.hpp"
#include "ui/view.hpp"

namespace quimbel {

// The outline of a progress ring at `progress` percent: nothing below or at 0 (or when the
// value is not a number); an arc of the circle of the rectangle's width, centred in it, that
// runs clockwise from the top to (progress × 3.6 − 90)°; at 100 and beyond, the ellipse
// inscribed in the rectangle. Never interpolated: a new value is drawn as it is.
struct PartialCircleShape {
    ui::Binding<double> progress;

    graphics::Path path(const ui::Rect& rect) const;
};

// The progress ring laid over a record button: the arc of PartialCircleShape stroked 4 wide
// with round caps in the app's pink. It fills the frame it is given.
struct PartialCircleView {
    ui::Binding<double> progress;

    ui::View body() const;
};

}  // namespace quimbel
