/*
 * Shared pieces of popup cards: a back plate, a panel with a rim and a gradient, a ribbon title,
 * the closable frame with Escape handling, and the animated dismiss wrapper. The plate and the
 * panel are always 287 wide; the caller sets their height.
 */
#include "views/popup_card.hpp"

#include <utility>

#include "ui/animation.hpp"
#include "ui/button.hpp"
#include "ui/color.hpp"
#include "ui/image.hpp"
#include "ui/shapes.hpp"
#include "ui/stacks.hpp"
#include "ui/text.hpp"

namespace quimbel {

namespace {

constexpr auto corners = graphics::CornerStyle::continuous;

}  // namespace

ui::View popupBackPlate(double height) {
    return ui::RoundedRectangle(31.52, corners)
        .fill(graphics::Color::rgb255(211, 216, 255))
        .frame(287, height)
        .shadow(graphics::Color::black(0.25), 0, 0, 6);
}

ui::View popupPanel(double height) {
    const auto gradient = ui::linearGradient({graphics::Color::rgb255(173, 233, 255), graphics::Color::rgb255(146, 138, 251)});
    // The gradient face is 6 smaller than the white shape in each direction and centred on it,
    // which leaves a 3-point rim. A height of 388 gives a face of 281 × 382.
    return ui::ZStack({ui::RoundedRectangle(27, corners).fill(graphics::Color::white()).frame(287, height),
                       ui::RoundedRectangle(27, corners).fill(gradient).frame(281, height - 6)});
}

// The 161.75 width limit and the -16.96 lift place the word on the ribbon image, which callers
// raise by 35.
ui::View popupRibbonTitle(const std::string& text) {
    return ui::Text(text)
        .font(ui::Font::custom("MakiSans-Regular", 22))
        .minimumScaleFactor(0.8)
        .foregroundStyle(graphics::Color::white())
        .lineLimit(1)
        .truncationMode(ui::TruncationMode::tail)
        .frame({.maxWidth = 161.75})
        .offset(0, -16.96);
}

ui::View closableCard(ui::View card, std::function<void()> close, std::vector<ui::View> above) {
    // `close` is copied here and moved only into the Escape handler below. This order lets the
    // button and Escape call the same function; moving it first would leave one of them empty.
    const auto closeButton = ui::Button(close, ui::Image("settings_close")).offset(3, -6);
    std::vector<ui::View> layers{ui::ZStack(ui::Alignment::topTrailing, {std::move(card), closeButton})};
    for (auto& view : above) layers.push_back(std::move(view));
    return ui::ZStack(ui::Alignment::top, std::move(layers)).onExitCommand(std::move(close));
}

std::function<void()> animatedDismiss(std::function<void()> onDismiss) {
    return [onDismiss = std::move(onDismiss)] {
        ui::withDefaultAnimation([&] {
            if (onDismiss) onDismiss();
        });
    };
}

}  // namespace quimbel
