/*
 * Draws a raised tab button from three layers: a base plate in the style's edge colour with a hard
 * shadow, a face over it in the face colour with the button shade, and the icon and title. The
 * style follows isSelected, and only the selected button gets an extra white plate behind it,
 * which shows in the 3-wide margin the base leaves around itself.
 */
#include "shell/principal_tab_bar_button.hpp"

#include "graphics/color.hpp"
#include "ui/image.hpp"
#include "ui/shapes.hpp"
#include "ui/stacks.hpp"
#include "ui/text.hpp"
#include "views/app_button.hpp"

namespace quimbel {

namespace {

constexpr double plateRadius = 22;
constexpr double faceRadius = 40;
constexpr double rim = 3;
constexpr double faceBottomInset = 6.25;

// The hard shadow under the base and under the selected button's plate.
ui::View withHardShadow(const ui::View& view) { return view.shadow(graphics::Color::black(0.15), 0, 0, 4); }

}  // namespace

ui::View PrincipalTabBarButton::body() const {
    // The selected button is blue, the other pink: the app button's primary and secondary looks.
    const AppButtonStyle style = isSelected ? AppButtonStyle::primary : AppButtonStyle::secondary;
    const auto corners = graphics::CornerStyle::continuous;
    // The face lines up with the padded base on three sides and stops 6.25 above the bottom,
    // leaving 3.25 of the edge colour showing below it.
    const ui::EdgeInsets faceInsets{.top = rim, .leading = rim, .bottom = faceBottomInset, .trailing = rim};

    // Padding by rim leaves a 3-wide margin between the base and the button's bounds, where the
    // selected button's white plate shows.
    const auto base = withHardShadow(ui::RoundedRectangle(plateRadius, corners).fill(edgeColor(style))).padding(rim);
    // A long title first shrinks down to 80% of its size, then is cut at the tail, always on one
    // line.
    const auto label = ui::HStack({.spacing = 4},
                                  {ui::Image(icon),
                                   ui::Text(title)
                                       .font(ui::Font::custom("MakiSans-Regular", 18))
                                       .foregroundStyle(graphics::Color::white())
                                       .lineLimit(1)
                                       .minimumScaleFactor(0.8)
                                       .truncationMode(ui::TruncationMode::tail)});
    const auto face = ui::ZStack({ui::RoundedRectangle(faceRadius, corners).fill(faceColor(style)).padding(faceInsets),
                                  ui::Shape(ButtonShadeShape{}).fill(shadeColor(style)).padding(faceInsets), label});
    const auto button = ui::ZStack(ui::Alignment::top, {base, face});
    if (!isSelected) return button;
    return button.background(withHardShadow(ui::RoundedRectangle(plateRadius, corners).fill(graphics::Color::white())));
}

}  // namespace quimbel
