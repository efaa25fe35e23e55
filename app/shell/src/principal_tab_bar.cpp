/*
 * Lays out the tab bar inside a geometry reader that ignores the safe areas, so it can read the
 * bottom inset and still sit on the screen's bottom edge. The static size helpers derive each
 * height from that inset, and the body calls the same helpers, so the sizes it reports and the
 * sizes it draws agree. Each button is wrapped so that a tap anywhere on its rectangle writes the
 * tab binding.
 */
#include "shell/principal_tab_bar.hpp"

#include <algorithm>

#include "foundation/locale.hpp"
#include "shell/principal_tab_bar_button.hpp"
#include "ui/geometry_reader.hpp"
#include "ui/shapes.hpp"
#include "ui/stacks.hpp"

namespace quimbel {

namespace {

constexpr double minimumBottomPadding = 16;
constexpr double buttonRowHeight = 66;
// The coloured fills are 2 × rimWidth narrower than the white shapes behind them, so white shows
// this wide on each side.
constexpr double rimWidth = 4;
constexpr double sidePadding = 24.5;

// A button that selects its tab when tapped anywhere on it.
ui::View tabButton(const ui::Binding<PrincipalToolbarTab>& tab, PrincipalToolbarTab selects, const char* icon,
                   const std::string& title) {
    // The rectangle content shape makes the whole button area answer taps, not only its drawn
    // parts.
    return ui::View(PrincipalTabBarButton{icon, title, tab.get() == selects})
        .contentShape(ui::Rectangle())
        .onTapGesture([tab, selects] {
            // The binding is written only on a change, so tapping the selected button sets
            // nothing.
            if (tab.get() != selects) tab.set(selects);
        })
        .id(selects == PrincipalToolbarTab::emoji ? "emoji-tab-button" : "translator-tab-button");
}

}  // namespace

// Example: an inset of 34 gives 34; no inset (0) gives the minimum of 16.
double PrincipalTabBar::bottomPadding(double bottomInset) { return std::max(minimumBottomPadding, bottomInset); }

// Example: an inset of 34 gives 34 + 66 = 100; no inset gives 16 + 66 = 82.
double PrincipalTabBar::height(double bottomInset) { return bottomPadding(bottomInset) + buttonRowHeight; }

// Example: an inset of 34 gives 100 + 32 = 134; no inset gives 82 + 32 = 114.
double PrincipalTabBar::coveredHeight(double bottomInset) { return height(bottomInset) + roundedTopRise; }

ui::View PrincipalTabBar::body() const {
    const auto tab = this->tab;
    const auto color = tabBarBackgroundColor;
    // Titles are looked up anew at each drawing ("Tab Bar title" in the catalogues).
    const std::string emojiTitle = foundation::localized("Emoji");
    const std::string translatorTitle = foundation::localized(locked ? "Simulate" : "Translate");
    return ui::GeometryReader([tab, color, emojiTitle, translatorTitle](const ui::GeometryProxy& proxy) {
        // The reader reaches under the safe areas: its insets say how far they reach into it.
        const double width = proxy.size.width;
        const double bottom = bottomPadding(proxy.safeAreaInsets.bottom);
        const double barHeight = height(proxy.safeAreaInsets.bottom);
        const auto corners = graphics::CornerStyle::continuous;

        // A white 64-high rounded rectangle with the 56-high fill inside it, 4 narrower on each
        // side and 4 below its top; shifted up by 32 it spans -32 to 32, and the band drawn after
        // it covers the lower half, so only the rounded upper half shows.
        const auto roundedTop =
            ui::ZStack({ui::RoundedRectangle(32, corners).fill(graphics::Color::white()).frame(width, 64),
                        ui::RoundedRectangle(28, corners).fill(color).frame(width - 2 * rimWidth, 56)})
                .offset(0, -roundedTopRise);
        const auto buttons =
            ui::HStack({tabButton(tab, PrincipalToolbarTab::emoji, "paw", emojiTitle),
                        tabButton(tab, PrincipalToolbarTab::translator, "mic", translatorTitle)})
                .foregroundStyle(color)
                .padding(ui::EdgeInsets{.leading = sidePadding, .bottom = bottom, .trailing = sidePadding});
        // The full-width white rectangle, pushed down by 1, shows only at the band's sides; the
        // top rim comes from the rounded top.
        const auto band = ui::ZStack({ui::Rectangle().fill(graphics::Color::white()).frame(width, barHeight).offset(0, 1),
                                      ui::Rectangle().fill(color).frame(width - 2 * rimWidth, barHeight), buttons});
        const auto bar = ui::ZStack(ui::Alignment::top, {roundedTop, band}).frame(width, barHeight);
        // The zero spacer pushes the bar to the bottom of the reader's full height, which reaches
        // under the safe area, so the bar ends on the screen's edge.
        return ui::VStack({.spacing = 0}, {ui::Spacer(0), bar}).frame(width, proxy.size.height);
    }).ignoresSafeArea();
}

}  // namespace quimbel
