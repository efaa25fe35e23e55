#pragma once

#include <functional>
#include <memory>

#include "foundation/logger.hpp"
#include "ui/state.hpp"
#include "ui/view.hpp"
#include "zazizi/advance_destination.hpp"
#include "zazizi/document.hpp"
#include "zazizi/event.hpp"
#include "zazizi/onboarding.hpp"
#include "zazizi/progress_info.hpp"

namespace zazizi::onboarding {

// Draws one screen of the run, or the overlay over the screens, from the screen's progress info;
// `back` and `advance` move through the run.
using ScreenViewBuilder = std::function<ui::View(const ProgressInfo& info, std::function<void()> back,
                                                 std::function<void(AdvanceDestination)> advance)>;

// Runs an onboarding on screen. It owns the run (made from `container` when the view first takes
// its place, kept as long as its identity), shows the run's screens as the pages of an
// OnboardingTabView drawn by `screenViewBuilder`, with the overlay builder's view over them, and
// hands every event of the run to `onEvent` on the main actor. The host leaves the view when
// `finished` arrives; the view does not dismiss itself.
//
// Moving: the builders' `advance` and `back`, and the notifications "onboarding.advance"
// (advance by one screen) and "onboarding.regress" (back one screen), posted on the default
// notification centre on the main thread.
// - Advancing finishes the current screen first (the run may refuse while a permission prompt
//   is pending: nothing moves); going back never does. An advance past the last screen, or to
//   an id no screen has, sends `finished` with the answers, forgets the saved screen and stays.
// - An advance by a number of steps that would land before the first screen stays where it is.
// - The id of the screen moved to is saved as "onboarding_restore_screen_id" in the standard
//   user defaults; a view made with `restoreState` starts at the saved screen when the run has
//   it (the first screen with that id).
// - Each time the view is shown, and each time the current screen changes, the run reports the
//   current screen (a review request on a rating screen included).
// A run without screens shows nothing, reports no screen, and every advance finishes it.
//
// Log lines (subsystem "ZaziziZerivudeza", category "Onboarding.ContainerView"), all at debug
// level: "State restoration: …", "Setting initial screen index: …", "Advancing to …",
// "Advancing by …", "No screens with id:… after current, finishing onboarding", "No screen at
// #…, finishing onboarding", "Regressing to …", "Saving current screen ID:…", "Clearing saved
// screen ID".
struct ContainerView {
    static constexpr const char* restoreScreenIDKey = "onboarding_restore_screen_id";
    static constexpr const char* advanceNotification = "onboarding.advance";
    static constexpr const char* regressNotification = "onboarding.regress";

    // An empty overlay builder draws no overlay.
    ContainerView(const Container& container, bool restoreState, ScreenViewBuilder overlayViewBuilder,
                  ScreenViewBuilder screenViewBuilder, std::function<void(const Event&)> onEvent);

    foundation::Logger logger{"ZaziziZerivudeza", "Onboarding.ContainerView"};
    ui::StateObject<Onboarding> onboarding;
    ScreenViewBuilder overlayViewBuilder;
    ScreenViewBuilder screenViewBuilder;
    std::function<void(const Event&)> onEvent;
    ui::State<bool> isMovingForward{true};
    ui::State<int> current;

    ui::View body() const;

    // The builders' advance and back actions. Main actor.
    void advance(const AdvanceDestination& destination) const;
    void regress() const;

private:
    void moveTo(int index) const;
    void finishRun(const Onboarding& run) const;
};

}  // namespace zazizi::onboarding
