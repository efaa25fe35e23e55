#pragma once

#include <functional>
#include <string>

#include "ui/view.hpp"

namespace quimbel {

// The card a translation screen shows for a failure: the translator's picture, `text` (shown as
// passed: the caller localises it; it shrinks to 80 % and is then cut after three lines) and an
// "OK" button that calls `onDismiss`. The card is 290 points wide and 390.38 high; it keeps no
// state and does nothing with the model.
struct TranslationWarningPopupView {
    std::string text;
    std::function<void()> onDismiss;

    ui::View body() const;
};

}  // namespace quimbel
