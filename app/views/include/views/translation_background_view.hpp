#pragma once

#include "ui/view.hpp"

namespace quimbel {

// The warm-to-violet glow behind the splash: an elliptical gradient from (252, 133, 135) at the
// centre to (129, 88, 243) on the ellipse inscribed in the view, the outer colour filling the
// corners. It fills its frame and reaches under the safe areas on every edge.
struct TranslationBackgroundView {
    ui::View body() const;
};

}  // namespace quimbel
