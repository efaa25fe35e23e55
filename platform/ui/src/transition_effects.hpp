#pragma once

#include "node.hpp"

namespace ui::detail {

// What a transition does to a view at a moment: an opacity and a transform of its drawing.
struct TransitionState {
    double opacity = 1;
    AffineTransform transform;
};

// The transition's effects at full strength over `frame`, scaled by `strength` (0: none).
TransitionState transitionEffects(const std::vector<Transition::Effect>& effects, const Rect& frame, double strength);
// The state of a running transition: an entering view goes from full strength to none, a
// leaving one from none to full strength.
TransitionState transitionState(const TransitionRun& run, const Rect& frame, concurrency::TimePoint now);

}  // namespace ui::detail
