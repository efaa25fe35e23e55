#pragma once

#include "ui/state.hpp"
#include "ui/view.hpp"
#include "views/overlays.hpp"

namespace quimbel {

// Until the main screen exists (QUIMBEL_SCREEN=basic): the window's usual content, and over it,
// once start-up has posted "appIsReady", the basic translation screen sliding in as the main
// screen would.
struct BasicTranslationRootView {
    ui::State<bool> isReady{false};
    // The overlay state the translation screen's settings button writes.
    ui::State<Overlays> overlays;

    ui::View body() const;
};

}  // namespace quimbel
