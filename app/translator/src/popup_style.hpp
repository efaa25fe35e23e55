#pragma once

// Drawing shared by the translator's cards. Internal to the translator's views.

#include "graphics/color.hpp"
#include "graphics/paint.hpp"
#include "graphics/path.hpp"
#include "ui/animation.hpp"
#include "ui/shapes.hpp"
#include "ui/style.hpp"

namespace quimbel::translator_style {

constexpr double cardCornerRadius = 27;

inline ui::RoundedRectangle roundedCard(double radius = cardCornerRadius) {
    return ui::RoundedRectangle(radius, graphics::CornerStyle::continuous);
}

// The warm-to-violet face of the warning popups, from the top down.
inline graphics::LinearGradient warningGradient() {
    return ui::linearGradient({graphics::Color::rgb255(252, 133, 135), graphics::Color::rgb255(129, 88, 243, 0.53)});
}

// The sky-to-violet face of the avatar's frame, from the top down.
inline graphics::LinearGradient frameGradient() {
    return ui::linearGradient({graphics::Color::rgb255(173, 233, 255), graphics::Color::rgb255(146, 138, 251)});
}

// How popups and avatars come and go: growing from nothing while fading in.
inline ui::Transition scaleAndFade() { return ui::Transition::scale().combined(ui::Transition::opacity()); }

}  // namespace quimbel::translator_style
