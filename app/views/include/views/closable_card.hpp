#pragma once

#include <functional>
#include <vector>

#include "ui/view.hpp"

namespace quimbel {

// The frame of the settings sheet and the info popup: the card with the round close button at
// its top-right corner, and above them, centred on the card's top edge, what the card wears
// there (its ribbon, its title).
ui::View closableCard(ui::View card, std::function<void()> close, std::vector<ui::View> above);

// What a card's close button does: `onDismiss`, when there is one, inside the default animation.
std::function<void()> animatedDismiss(std::function<void()> onDismiss);

}  // namespace quimbel
