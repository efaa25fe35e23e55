#pragma once

#include <functional>
#include <memory>

#include "concurrency/observable.hpp"
#include "graphics/color.hpp"
#include "shell/principal_toolbar_tab.hpp"
#include "startup/application_mode.hpp"
#include "ui/state.hpp"
#include "ui/view.hpp"
#include "views/overlays.hpp"

namespace quimbel {

// The main screen: the sound board tab and the translator tab under the tab bar, the overlay
// layer with the settings sheet or the info popup over a dimmed screen, and the reminders'
// set-up each time the screen is shown.
// - Only the selected tab's screen exists: switching tabs discards the other one with its model
//   and anything under way in it (a recording included); showing a tab again builds it afresh.
// - The sound board reaches under every safe area with the bar over its lower part; the bar
//   hides while the board shows its player screen. The translator screen keeps to the safe
//   area, padded by 60 at the bottom.
// - The translator tab runs the workflow chosen when the screen is made (`appMode`).
// - The overlay layer lies over the bar while `overlays.settings` is set; a tap on its dim does
//   nothing.
struct PrincipalView {
    // The workflow of the translator tab, chosen once when the screen is first placed and kept
    // for its whole life, whatever recomputes the views around it.
    struct Workflow final : concurrency::ObservableObject {
        explicit Workflow(ApplicationMode mode) : mode(mode) {}
        const ApplicationMode mode;
    };

    // Asks ApplicationMode::current() when the screen is placed.
    PrincipalView();
    // Runs the given workflow (tests).
    explicit PrincipalView(ApplicationMode appMode);

    ui::StateObject<Workflow> appMode;
    ui::State<PrincipalToolbarTab> tab{PrincipalToolbarTab::emoji};
    ui::State<bool> isTabBarVisible{true};
    ui::State<Overlays> overlays;

    // The bar's fill.
    static graphics::Color tabBarBackgroundColor();
    // The space below the translator screen, above the bottom of the safe area. The bar reaches
    // higher (its rounded top ends 98 above the safe area with a bottom inset of 34, 114 above
    // the screen's edge without one), but only the translator's empty bottom margin lies under it:
    // its buttons end above the bar.
    static constexpr double translatorBottomPadding = 60;

    ui::View body() const;
};

}  // namespace quimbel
