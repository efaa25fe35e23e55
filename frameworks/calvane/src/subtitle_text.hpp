#pragma once

#include "graphics/text.hpp"

namespace calvane {

// How a subtitle's text is measured: the system font at the subtitle size × `scale`, white,
// with a faint shadow (blur 4, black at 10 %) that takes part only in the measuring.
graphics::TextStyle attributedSubtitle(double scale);

}  // namespace calvane
