#pragma once

#include <memory>

#include "startup/application_router.hpp"
#include "ui/animation.hpp"
#include "ui/state.hpp"
#include "ui/view.hpp"

namespace quimbel {

// The window's content: it owns the router, made once when the view is first installed, and
// shows the screen of the router's state: the splash, which starts the router when it appears,
// the introduction, whose finish completes the onboarding, or the main screen. Each change of
// screen slides the new one in from the trailing edge and the old one out to the leading edge.
struct QuimbelAppView {
    ui::StateObject<ApplicationRouter> router{[] { return std::make_shared<ApplicationRouter>(); }};

    static ui::Transition appStateTransition();

    ui::View body() const;
};

}  // namespace quimbel
