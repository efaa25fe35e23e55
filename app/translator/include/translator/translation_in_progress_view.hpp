#pragma once

#include "ui/view.hpp"

namespace quimbel {

// The card that covers a translation screen while its result is being made: the screen's title
// ("Translator", or "Simulator" with `locked`, through the title rule) at the top over the
// translator's background and rays, and a card with the ribbon "Translation" ("Simulation"),
// the cat, the looping waveform and "processing…". It has no controls and keeps no state.
struct TranslationInProgressView {
    bool locked = false;

    ui::View body() const;
};

// The content of the translation screens' full-screen cover: a TranslationInProgressView with
// the wording gate read (AppAccess::locked) each time the content is built, not when the
// screen was.
struct TranslationInProgressCover {
    ui::View body() const;
};

}  // namespace quimbel
