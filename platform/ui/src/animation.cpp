/*
 * Builds transitions as two lists of effects, one for insertion and one for removal, and turns a
 * list into an opacity and a transform for a given strength. transitionState picks the list by
 * whether the run removes the view. For a removal the strength grows with the clock's progress.
 * For an insertion it shrinks from 1 to 0, so an inserted view starts fully affected and ends
 * untouched.
 */
#include "ui/animation.hpp"

#include "transition_effects.hpp"

namespace ui {

Transition Transition::opacity() {
    Transition transition;
    // Every single-effect factory uses the same effect for both directions.
    transition.insertion_ = transition.removal_ = {Effect{Effect::Kind::opacity}};
    return transition;
}

Transition Transition::scale(double scale, UnitPoint anchor) {
    Transition transition;
    Effect effect{Effect::Kind::scale};
    effect.scale = scale;
    effect.anchor = anchor;
    transition.insertion_ = transition.removal_ = {effect};
    return transition;
}

Transition Transition::move(Edge edge) {
    Transition transition;
    Effect effect{Effect::Kind::move};
    effect.edge = edge;
    transition.insertion_ = transition.removal_ = {effect};
    return transition;
}

Transition Transition::offset(double x, double y) {
    Transition transition;
    Effect effect{Effect::Kind::offset};
    effect.offset = {x, y};
    transition.insertion_ = transition.removal_ = {effect};
    return transition;
}

// Only the insertion list of `insertion` and the removal list of `removal` are kept; the other two
// lists are dropped.
Transition Transition::asymmetric(const Transition& insertion, const Transition& removal) {
    Transition transition;
    transition.insertion_ = insertion.insertion_;
    transition.removal_ = removal.removal_;
    return transition;
}

// Appends the other transition's effects after this one's in each direction, and transitionEffects
// then applies them in that order.
Transition Transition::combined(const Transition& other) const {
    Transition transition = *this;
    transition.insertion_.insert(transition.insertion_.end(), other.insertion_.begin(), other.insertion_.end());
    transition.removal_.insert(transition.removal_.end(), other.removal_.begin(), other.removal_.end());
    return transition;
}

namespace detail {

TransitionState transitionEffects(const std::vector<Transition::Effect>& effects, const Rect& frame, double strength) {
    TransitionState state;
    for (const auto& effect : effects) {
        switch (effect.kind) {
        case Transition::Effect::Kind::opacity:
            // Opacity effects multiply: at strength 0.25 one leaves 0.75, and two at strength 0.5
            // leave 0.25.
            state.opacity *= 1 - strength;
            break;
        case Transition::Effect::Kind::scale: {
            // The factor goes linearly from 1 at strength 0 to effect.scale at strength 1: a scale
            // of 0.5 at strength 0.5 gives 0.75.
            const double factor = 1 + (effect.scale - 1) * strength;
            const Point anchor = effect.anchor.in(frame);
            // Moving the anchor to the origin, scaling, then moving back keeps the anchor point
            // fixed while the rest shrinks or grows around it.
            const auto scale = AffineTransform::translation(-anchor.x, -anchor.y)
                                   .concatenating(AffineTransform::scale(factor, factor))
                                   .concatenating(AffineTransform::translation(anchor.x, anchor.y));
            state.transform = state.transform.concatenating(scale);
            break;
        }
        case Transition::Effect::Kind::move: {
            double dx = 0, dy = 0;
            switch (effect.edge) {
            // A move shifts by the frame's whole width or height toward the edge, so at strength 1
            // the view sits just outside its frame on that side: a frame 100 wide moved to the
            // leading edge gets dx = -100.
            case Edge::leading: dx = -frame.width(); break;
            case Edge::trailing: dx = frame.width(); break;
            case Edge::top: dy = -frame.height(); break;
            case Edge::bottom: dy = frame.height(); break;
            }
            state.transform = state.transform.concatenating(AffineTransform::translation(dx * strength, dy * strength));
            break;
        }
        case Transition::Effect::Kind::offset:
            state.transform = state.transform.concatenating(
                AffineTransform::translation(effect.offset.x * strength, effect.offset.y * strength));
            break;
        }
    }
    return state;
}

TransitionState transitionState(const TransitionRun& run, const Rect& frame, concurrency::TimePoint now) {
    const double progress = run.clock.progress(now);
    if (run.removing) return transitionEffects(run.transition.removal(), frame, progress);
    // Strength 1 - progress makes an inserted view arrive from the full effect at progress 0 to
    // none at progress 1.
    return transitionEffects(run.transition.insertion(), frame, 1 - progress);
}

}  // namespace detail

}  // namespace ui
