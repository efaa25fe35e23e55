/*
 * Draws the translation-direction switch: the current mode's picture and caption on the leading
 * side, a knob in the middle, and the other mode on the trailing side. A tap anywhere on the row
 * flips the mode inside a spring animation and then calls the callback. The row animates on every
 * change of mode.
 */
#include "translator/direction_switch_view.hpp"

#include <string>

#include "foundation/locale.hpp"
#include "popup_style.hpp"
#include "ui/button.hpp"
#include "ui/color.hpp"
#include "ui/image.hpp"
#include "ui/shapes.hpp"
#include "ui/stacks.hpp"
#include "ui/text.hpp"
#include "views/app_button.hpp"

namespace quimbel {

namespace {

constexpr double knobCornerRadius = 13.29;

// Any mode other than human is captioned "cat".
std::string captionOf(TranslationMode mode) {
    return mode == TranslationMode::human ? foundation::localized("human") : foundation::localized("cat");
}

const char* pictureOf(TranslationMode mode) { return mode == TranslationMode::human ? "mode_human" : "mode_pet"; }

// Flips human to pet and every other mode to human.
TranslationMode other(TranslationMode mode) {
    return mode == TranslationMode::human ? TranslationMode::pet : TranslationMode::human;
}

ui::View side(TranslationMode mode) {
    // A white circle 60 wide under a light blue one 58 wide leaves a one-point white ring around
    // the mode's picture.
    const auto disc = ui::ZStack({ui::Circle().fill(graphics::Color::white()).frame(60, 60),
                                  ui::Circle().fill(graphics::Color::rgb255(214, 247, 255)).frame(58, 58),
                                  ui::Image(pictureOf(mode))});
    const auto caption = ui::Text(captionOf(mode))
                             .font(ui::Font::custom("MakiSans-Regular", 16))
                             .minimumScaleFactor(0.8)
                             .foregroundStyle(graphics::Color::white())
                             .lineLimit(1)
                             .truncationMode(ui::TruncationMode::tail);
    return ui::VStack({disc, caption});
}

// Layers a shadowed white rim, a darker pink base 31 tall, and a lighter face 27.77 tall pinned to
// the base's top so the base shows below it, then the toggle picture. The offset of 15 lowers the
// knob against the two sides.
ui::View knob() {
    const auto rounded = [] { return ui::RoundedRectangle(knobCornerRadius, graphics::CornerStyle::continuous); };
    const auto rim =
        rounded().fill(graphics::Color::white()).frame(64, 33).shadow(graphics::Color::black(0.15), 0, 0, 2);
    const auto face = ui::ZStack({rounded().fill(graphics::Color::rgb255(254, 92, 128)).frame(62, 27.77),
                                  ui::Shape(ButtonShadeShape{})
                                      .fill(graphics::Color::rgb255(255, 122, 148, 0.5))
                                      .frame(62, 27.77)});
    const auto button =
        ui::ZStack(ui::Alignment::top, {rounded().fill(graphics::Color::rgb255(254, 72, 114)).frame(62, 31), face});
    return ui::ZStack({rim, ui::ZStack({button, ui::Image("mode_toggle")})}).offset(0, 15);
}

}  // namespace

concurrency::Animation DirectionSwitchView::springAnimation() { return concurrency::Animation::spring(0.5, 1.0); }

ui::View DirectionSwitchView::body() const {
    const TranslationMode current = mode.get();
    // Each place of each direction is a view of its own, so a flip replaces both sides, each
    // with its transition; the knob stays.
    const auto leading = [](TranslationMode shown) {
        // The id carries the picture name, so a change of mode gives a new id. The old side then
        // leaves by its transition instead of being redrawn in place.
        return side(shown)
            .transition(ui::Transition::move(ui::Edge::trailing).combined(ui::Transition::opacity()))
            .id(std::string("current-") + pictureOf(shown));
    };
    const auto trailing = [](TranslationMode shown) {
        return side(shown)
            .transition(ui::Transition::move(ui::Edge::leading).combined(ui::Transition::opacity()))
            .id(std::string("other-") + pictureOf(shown));
    };
    // Keying the animation on current ties the spring to changes of mode only.
    const auto row = ui::HStack({.alignment = ui::VerticalAlignment::top, .spacing = 20},
                                {leading(current), knob().id("knob"), trailing(other(current))})
                         .animation(springAnimation(), current);
    // Copies of mode and callback are captured. The mode is read again at tap time, so each tap
    // flips from whatever mode is current then.
    const auto flip = [mode = mode, callback = callback] {
        concurrency::withAnimation(springAnimation(), [&] {
            mode.set(other(mode.get()));
            if (callback) callback();
        });
    };
    return ui::VStack({.spacing = 3}, {ui::Button(flip, row)});
}

}  // namespace quimbel
