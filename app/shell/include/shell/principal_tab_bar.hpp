#pragma once

#include "graphics/color.hpp"
#include "ui/state.hpp"
#include "ui/view.hpp"
#include "shell/principal_toolbar_tab.hpp"

namespace quimbel {

// The main screen's tab bar, resting on the bottom edge of the screen under the bottom safe
// area: a band in `tabBarBackgroundColor` with a white rim of 4 along its top and sides and a
// rounded top that rises 32 above it, holding the "Emoji" (paw) and "Translate" (mic; "Simulate"
// with `locked`) buttons. A tap anywhere on a button selects its tab through `tab`, without
// animation; tapping the selected one changes nothing.
struct PrincipalTabBar {
    bool locked = false;
    ui::Binding<PrincipalToolbarTab> tab;
    graphics::Color tabBarBackgroundColor;

    // B: the larger of 16 and the bottom safe-area inset; the button row's bottom padding.
    static double bottomPadding(double bottomInset);
    // The band's height, B + 66 (82 without a bottom inset).
    static double height(double bottomInset);
    // How far the bar reaches up from the screen's bottom edge, its rounded top included.
    static double coveredHeight(double bottomInset);
    // How much rises above the band: half of the rounded top.
    static constexpr double roundedTopRise = 32;

    ui::View body() const;
};

}  // namespace quimbel
