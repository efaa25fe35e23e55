#pragma once

#include <string>

#include "graphics/paint.hpp"
#include "ui/view.hpp"

namespace quimbel {

// The layout every introduction page shares: its gradient over the whole screen, and in the
// safe area a column of the picture (at its natural size, on the ray pattern
// "background_rays" centred behind it) at the top, then 32 points of room, then the title
// over the subtitle (16 apart) centred in the space left above 79.26 points kept free at the
// bottom for the introduction's button. Texts come localised.
struct IntroductionPage {
    graphics::LinearGradient gradient;
    std::string picture;
    std::string title;
    std::string subtitle;

    ui::View body() const;
};

}  // namespace quimbel
