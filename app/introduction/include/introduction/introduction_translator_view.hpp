#pragma once

#include "graphics/paint.hpp"
#include "ui/view.hpp"

namespace quimbel {

// The second introduction page: talking to the cat, or playing with it under the wording gate
// (`locked`), on a pink-to-violet gradient from the top-leading to the bottom-trailing corner.
struct IntroductionTranslatorView {
    bool locked = false;

    static graphics::LinearGradient gradient();

    ui::View body() const;
};

}  // namespace quimbel
