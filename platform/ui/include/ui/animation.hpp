#pragma once

#include <utility>
#include <vector>

#include "concurrency/transaction.hpp"
#include "ui/geometry.hpp"

namespace ui {

using concurrency::Animation;
using concurrency::Transaction;
using concurrency::withAnimation;

// Runs `body` inside a transaction with the default animation (ease-in-out, 0.35 s), so the
// view changes it causes are animated.
template <typename F>
decltype(auto) withDefaultAnimation(F&& body) {
    return concurrency::withAnimation(Animation::defaultAnimation(), std::forward<F>(body));
}

// How a view enters when it is inserted and leaves when it is removed inside an animation:
// it animates from its transition's effect to its normal look, and back when it leaves.
class Transition {
public:
    // One visual change a transition applies at full strength.
    struct Effect {
        enum class Kind { opacity, scale, move, offset };
        Kind kind = Kind::opacity;
        double scale = 0;                       // scale: the size factor at full strength
        UnitPoint anchor = UnitPoint::center();  // scale: the fixed point
        Edge edge = Edge::leading;              // move: the edge the view goes to
        Point offset{};                         // offset: the displacement
        bool operator==(const Effect&) const = default;
    };

    // Shows the view as it is, at once.
    static Transition identity() { return {}; }
    // Fades in and out.
    static Transition opacity();
    // Grows from and shrinks to `scale` about `anchor`.
    static Transition scale(double scale = 0, UnitPoint anchor = UnitPoint::center());
    // Comes from and goes to the given edge, by its own size.
    static Transition move(Edge edge);
    static Transition offset(double x, double y);
    // Enters one way and leaves another.
    static Transition asymmetric(const Transition& insertion, const Transition& removal);

    // Both transitions at once.
    Transition combined(const Transition& other) const;

    const std::vector<Effect>& insertion() const { return insertion_; }
    const std::vector<Effect>& removal() const { return removal_; }
    bool operator==(const Transition&) const = default;

private:
    std::vector<Effect> insertion_;
    std::vector<Effect> removal_;
};

}  // namespace ui
