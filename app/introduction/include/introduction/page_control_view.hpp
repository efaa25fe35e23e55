#pragma once

#include "graphics/color.hpp"
#include "ui/state.hpp"
#include "ui/view.hpp"

namespace quimbel {

// A row of page dots, vertically centred: `count` circles of `circleSize` points,
// `circleSpacing` apart, the one at `currentIndex` filled with `primaryColor`, the others with
// `secondaryColor`. The row adds no animation of its own: a change of the index made inside an
// animation changes the colours with it. A negative count is a programming error.
struct PageControlView {
    double circleSize = 8;
    double circleSpacing = 4;
    graphics::Color primaryColor;
    graphics::Color secondaryColor;
    int count = 0;
    ui::Binding<int> currentIndex;

    ui::View body() const;
};

}  // namespace quimbel
