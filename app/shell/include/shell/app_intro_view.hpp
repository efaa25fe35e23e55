#pragma once

#include "ui/view.hpp"

namespace quimbel {

// The splash: the first screen of every launch, shown until start-up is done. Over the warm
// gradient background, a pulsing ring (393 × 393 points whatever the screen's width) with three
// flashing bolts up and to its right, the cat's avatar over them, and the lettering below.
// It has no text of its own, takes no input and ignores taps; the animations loop while it
// shows. A missing animation or picture leaves its place empty.
struct AppIntroView {
    AppIntroView();

    // The looping animations "pulse.json" and "bolt.json" (the bolt is shown three times, each
    // view playing on its own).
    ui::View pulse;
    ui::View bolt;

    ui::View body() const;
};

}  // namespace quimbel
