#pragma once

#include "ui/state.hpp"
#include "ui/view.hpp"
#include "views/overlays.hpp"

namespace quimbel {

// What a screen with a settings button lays over itself: while `overlays.settings` is set, a
// black layer at 30 % opacity over the whole screen and, centred on it, the settings sheet
// opened from that button, or, while `overlays.infoPanel` is set, the info popup with that text
// in the sheet's place. Closing the sheet clears `settings`; closing the popup clears
// `infoPanel` and the sheet returns. Nothing while `settings` is clear. The dim fades in and
// out; the sheet and the popup scale and fade at once as they come and go. The dim takes every
// tap, drag and wheel turn meant for what lies below. The sheet's wording follows the wording
// gate.
struct SettingsOverlayView {
    ui::Binding<Overlays> overlays;

    ui::View body() const;
};

}  // namespace quimbel
