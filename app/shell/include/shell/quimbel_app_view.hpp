#pragma once

#include <memory>

#include "app/application_router.hpp"
#include "ui/animation.hpp"
#include "ui/state.hpp"
#include "ui/view.hpp"
#include "views/overlays.hpp"

namespace quimbel {

// The window's content: it owns the router, made once when the view is first installed, and
// shows the screen of the router's state. The splash starts the router when it appears; each
// change of screen slides the new one in from the trailing edge and the old one out to the
// leading edge. In the onboarding state the introduction shows; finishing it completes the
// onboarding. After that the sound board shows, in its navigation stack over the whole screen,
// with the settings sheet over it while its settings button has it open, until the main
// screen takes its place.
// Until the main screen exists, QUIMBEL_SCREEN opens a screen after the splash:
// "introduction" shows the introduction also after it has been completed once, "settings"
// starts with the settings sheet open over the sound board.
struct QuimbelAppView {
    QuimbelAppView();

    ui::StateObject<ApplicationRouter> router{[] { return std::make_shared<ApplicationRouter>(); }};
    // The overlay state the sound board's settings button writes.
    ui::State<Overlays> overlays;
    // True while QUIMBEL_SCREEN=introduction keeps the introduction up in the main state.
    ui::State<bool> introductionRequested{false};

    static ui::Transition appStateTransition();

    ui::View body() const;
};

}  // namespace quimbel
