#pragma once

#include <functional>

#include "concurrency/transaction.hpp"
#include "events/translation_mode.hpp"
#include "ui/state.hpp"
#include "ui/view.hpp"

namespace quimbel {

// The control that chooses the translation direction: the current direction on the left and the
// other one on the right, each a round picture with a one-word caption ("human", "cat"), and the
// knob between them. A tap anywhere on it writes the other direction through `mode` and then
// calls `callback` (which so sees the new direction), both inside the switch's spring animation:
// the new current direction slides in from the right, the new other one from the left. It keeps
// no state of its own.
struct DirectionSwitchView {
    ui::Binding<TranslationMode> mode;
    std::function<void()> callback;

    // The spring of the flip: a response of 0.5 s, critically damped.
    static concurrency::Animation springAnimation();

    ui::View body() const;
};

}  // namespace quimbel
