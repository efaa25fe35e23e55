/*
 * Composes a card with a round close button at its top-right corner and extra views laid over its
 * top edge, and wraps a dismiss callback so it runs inside the default animation.
 */
#include "views/closable_card.hpp"

#include <utility>

#include "ui/animation.hpp"
#include "ui/button.hpp"
#include "ui/image.hpp"
#include "ui/stacks.hpp"

namespace quimbel {

ui::View closableCard(ui::View card, std::function<void()> close, std::vector<ui::View> above) {
    // The (3, -6) offset moves the button right and up, so it sits partly outside the card's
    // corner.
    const auto closeButton = ui::Button(std::move(close), ui::Image("settings_close")).offset(3, -6);
    // The card and the button share a topTrailing stack, so the button follows the card's corner
    // whatever the card's size. The `above` views are added after it, so they draw in front.
    std::vector<ui::View> layers{ui::ZStack(ui::Alignment::topTrailing, {std::move(card), closeButton})};
    for (auto& view : above) layers.push_back(std::move(view));
    return ui::ZStack(ui::Alignment::top, std::move(layers));
}

std::function<void()> animatedDismiss(std::function<void()> onDismiss) {
    return [onDismiss = std::move(onDismiss)] {
        // With no callback set, the wrapper still opens the animation and does nothing inside it.
        ui::withDefaultAnimation([&] {
            if (onDismiss) onDismiss();
        });
    };
}

}  // namespace quimbel
