#pragma once

#include "ui/geometry.hpp"
#include "ui/view.hpp"

namespace quimbel {

// The pulsing ring (393 × 393 points) with three flashing bolts over it, up and to its right:
// `pulse` once and `bolt` three times, back to front 92.48 × 130 turned by 15°, 62.48 × 99
// upright and 52.48 × 79 turned by 18°, laid out as a group whose middle bolt sits
// `boltsOffset` from the ring's centre. The views are drawn as they are given (each bolt view
// plays on its own).
ui::View pulseWithBolts(const ui::View& pulse, const ui::View& bolt, ui::Point boltsOffset);

}  // namespace quimbel
