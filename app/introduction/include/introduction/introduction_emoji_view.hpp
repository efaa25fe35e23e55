#pragma once

#include "graphics/paint.hpp"
#include "ui/view.hpp"

namespace quimbel {

// The third introduction page: the cat emoji of the sound board, on a coral-to-orange gradient
// from the top-leading corner to the bottom.
struct IntroductionEmojiView {
    static graphics::LinearGradient gradient();

    ui::View body() const;
};

}  // namespace quimbel
