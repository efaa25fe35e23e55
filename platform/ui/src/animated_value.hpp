/*
 * Holds the time-based blending that animated properties rely on. An AnimationClock pairs an
 * animation with its start moment and turns the elapsed seconds into progress. The interpolate
 * overloads blend numbers, points, sizes, rectangles and colors in a straight line. AnimatedValue
 * keeps a target and, while it animates, a run that remembers the value it left from. Reading the
 * value blends that start toward the target by the clock's progress, and settle drops the run once
 * the clock has finished.
 */
#pragma once

#include <chrono>
#include <optional>

#include "concurrency/clock.hpp"
#include "concurrency/transaction.hpp"
#include "graphics/color.hpp"
#include "graphics/geometry.hpp"

namespace ui::detail {

inline double secondsBetween(concurrency::TimePoint from, concurrency::TimePoint to) {
    return std::chrono::duration<double>(to - from).count();
}

// An animation that began at a moment.
struct AnimationClock {
    concurrency::Animation animation;
    concurrency::TimePoint start;

    double progress(concurrency::TimePoint now) const { return animation.progress(secondsBetween(start, now)); }
    bool isFinished(concurrency::TimePoint now) const { return animation.isFinished(secondsBetween(start, now)); }
};

inline double interpolate(double from, double to, double t) { return from + (to - from) * t; }
inline graphics::Point interpolate(graphics::Point from, graphics::Point to, double t) {
    return {interpolate(from.x, to.x, t), interpolate(from.y, to.y, t)};
}
inline graphics::Size interpolate(graphics::Size from, graphics::Size to, double t) {
    return {interpolate(from.width, to.width, t), interpolate(from.height, to.height, t)};
}
inline graphics::Rect interpolate(const graphics::Rect& from, const graphics::Rect& to, double t) {
    return {interpolate(from.origin, to.origin, t), interpolate(from.size, to.size, t)};
}
inline graphics::Color interpolate(const graphics::Color& from, const graphics::Color& to, double t) {
    return {interpolate(from.red, to.red, t), interpolate(from.green, to.green, t), interpolate(from.blue, to.blue, t),
            interpolate(from.alpha, to.alpha, t)};
}

// A value that moves to each new target over an animation, or at once.
template <typename T>
class AnimatedValue {
public:
    AnimatedValue() = default;
    explicit AnimatedValue(T value) : target_(value) {}

    const T& target() const { return target_; }
    T value(concurrency::TimePoint now) const {
        // With no run, the target itself is shown, so a value that was jumped or has settled reads
        // back exactly.
        if (!run_) return target_;
        return interpolate(run_->from, target_, run_->clock.progress(now));
    }
    // A new target: animated from the value shown now when there is an animation.
    void set(const T& next, const std::optional<concurrency::Animation>& animation, concurrency::TimePoint now) {
        // An equal target leaves any running animation alone, so T must support ==.
        if (next == target_) return;
        if (animation) {
            // The run starts from value(now), which is read before target_ changes, so a retarget
            // in mid-flight continues from what is on screen: moving 0→10 and set to 20 at
            // progress 0.5 starts the new run from 5, not from 10.
            run_ = Run{value(now), AnimationClock{*animation, now}};
        } else {
            run_.reset();
        }
        target_ = next;
    }
    // Drops any run, so the next read returns `next` at once even in the middle of an animation.
    void jump(const T& next) {
        target_ = next;
        run_.reset();
    }
    bool isAnimating(concurrency::TimePoint now) const { return run_ && !run_->clock.isFinished(now); }
    // Only a finished run is cleared; isAnimating already reads false for it, and value() then
    // returns progress 1's blend until settled.
    void settle(concurrency::TimePoint now) {
        if (run_ && run_->clock.isFinished(now)) run_.reset();
    }

private:
    struct Run {
        T from;
        AnimationClock clock;
    };
    T target_{};
    std::optional<Run> run_;
};

}  // namespace ui::detail
