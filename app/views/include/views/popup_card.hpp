#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ui/view.hpp"

namespace quimbel {

// The pieces of the app's popup cards (the settings sheet, the info popup, the permission
// warnings), 287 points wide.

// The periwinkle plate with its soft shadow that stands behind a card, `height` points high.
ui::View popupBackPlate(double height);

// A card's face: a white rim of 3 around a sky-to-violet gradient, `height` points high.
ui::View popupPanel(double height);

// The white word on a card's ribbon: one line, shrunk to 0.8 of its size, then cut at the tail.
ui::View popupRibbonTitle(const std::string& text);

// The frame of the settings sheet and the info popup: the card with the round close button at
// its top-right corner, and above them, centred on the card's top edge, what the card wears
// there (its ribbon, its title). Escape closes the card as the close button does.
ui::View closableCard(ui::View card, std::function<void()> close, std::vector<ui::View> above);

// What a card's close button does: `onDismiss`, when there is one, inside the default animation.
std::function<void()> animatedDismiss(std::function<void()> onDismiss);

}  // namespace quimbel
