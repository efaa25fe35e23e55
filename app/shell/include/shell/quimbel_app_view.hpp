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
// leading edge. After the splash the sound board shows, in its navigation stack over the whole
// screen, until the introduction and the main screen take its place.
struct QuimbelAppView {
    ui::StateObject<ApplicationRouter> router{[] { return std::make_shared<ApplicationRouter>(); }};
    // The overlay state the sound board's settings button writes.
    ui::State<Overlays> overlays;

    static ui::Transition appStateTransition();

    ui::View body() const;
};

}  // namespace quimbel
