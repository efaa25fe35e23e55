#pragma once

#include <functional>
#include <string>

#include "ui/view.hpp"

namespace quimbel {

// The info popup: a card under a ribbon with the app's name, the text in a scrolling area
// (248 × 231 points) with its indicator shown while the text is longer, an "OK" button below
// it and a close button at the card's top-right corner. Both buttons, and Escape, call
// `onDismiss` inside the default animation; the owner hides the popup there. The text is shown
// as passed (the caller localises it).
struct TextPopupView {
    std::string text;
    std::function<void()> onDismiss;

    ui::View body() const;
};

}  // namespace quimbel
