#pragma once

#include "graphics/paint.hpp"
#include "ui/view.hpp"

namespace quimbel {

// The last introduction page: asking for a rating, on an amber-to-magenta gradient from the
// top-leading corner to the bottom.
struct IntroductionRatingView {
    static graphics::LinearGradient gradient();

    ui::View body() const;
};

}  // namespace quimbel
