/*
 * Computes the value a keyframe animation shows at a given time. valueAt turns the time into a
 * progress fraction of the duration. It returns nothing when there are no values, the duration is
 * not positive, or the animation is removed on completion, and it applies the fill mode before the
 * start and after the end. valueAtProgress then takes the key times in effect and either holds the
 * last value already reached (discrete mode) or blends linearly between the two neighbouring
 * values.
 */
#include "graphics/keyframe_animation.hpp"

#include <algorithm>
#include <type_traits>

namespace graphics {

namespace {

// Key times count as reached this much early, so that a time computed as begin + fraction ×
// duration lands on its key time despite rounding.
constexpr double keyTimeTolerance = 1e-9;

// Key times must not decrease and must lie in [0, 1]; equal neighbours are accepted.
bool validKeyTimes(const std::vector<double>& keyTimes) {
    return std::is_sorted(keyTimes.begin(), keyTimes.end()) &&
           std::all_of(keyTimes.begin(), keyTimes.end(), [](double time) { return time >= 0 && time <= 1; });
}

// The key times in effect: the given ones when they fit the mode, else evenly spread.
std::vector<double> effectiveKeyTimes(const KeyframeAnimation& animation) {
    const std::size_t count = animation.values.size();
    const std::vector<double>& given = animation.keyTimes;
    if (animation.calculationMode == CalculationMode::discrete) {
        // Discrete mode accepts one time per value, or one extra closing time. The fallback for
        // three values is 0, 1/3, 2/3, 1, so each value holds for a third of the duration.
        if ((given.size() == count || given.size() == count + 1) && validKeyTimes(given)) return given;
        std::vector<double> even(count + 1);
        for (std::size_t i = 0; i <= count; ++i) even[i] = static_cast<double>(i) / count;
        return even;
    }
    if (given.size() == count && validKeyTimes(given)) return given;
    std::vector<double> even(count);
    // Other modes spread the values from 0 to 1 inclusive, so three values get 0, 0.5 and 1. A
    // single value sits at 0, which also avoids dividing by zero.
    for (std::size_t i = 0; i < count; ++i) even[i] = count == 1 ? 0 : static_cast<double>(i) / (count - 1);
    return even;
}

double mix(double from, double to, double fraction) { return from + (to - from) * fraction; }

AnimationValue interpolate(const AnimationValue& from, const AnimationValue& to, double fraction) {
    // Values of different alternatives cannot be blended, so the from value holds until the
    // fraction reaches 1.
    if (from.index() != to.index()) return fraction < 1 ? from : to;
    return std::visit(
        [&](const auto& a) -> AnimationValue {
            using T = std::decay_t<decltype(a)>;
            const T& b = std::get<T>(to);
            if constexpr (std::is_same_v<T, double>) {
                return mix(a, b, fraction);
            } else if constexpr (std::is_same_v<T, Point>) {
                return Point{mix(a.x, b.x, fraction), mix(a.y, b.y, fraction)};
            } else if constexpr (std::is_same_v<T, Color>) {
                return Color{mix(a.red, b.red, fraction), mix(a.green, b.green, fraction),
                             mix(a.blue, b.blue, fraction), mix(a.alpha, b.alpha, fraction)};
            } else {
                // Matrix entries are mixed one by one, without separating rotation and scale.
                return AffineTransform{mix(a.a, b.a, fraction),   mix(a.b, b.b, fraction),
                                       mix(a.c, b.c, fraction),   mix(a.d, b.d, fraction),
                                       mix(a.tx, b.tx, fraction), mix(a.ty, b.ty, fraction)};
            }
        },
        from);
}

// The value at `progress`, a fraction of the duration from 0 to 1.
AnimationValue valueAtProgress(const KeyframeAnimation& animation, double progress) {
    const std::vector<AnimationValue>& values = animation.values;
    const std::vector<double> keyTimes = effectiveKeyTimes(animation);
    if (animation.calculationMode == CalculationMode::discrete) {
        std::size_t index = 0;
        for (std::size_t i = 0; i < values.size(); ++i) {
            // Keeps the last value whose key time has been reached. With times 0, 1/3 and 2/3,
            // progress 0.5 shows the second value.
            if (keyTimes[i] <= progress + keyTimeTolerance) index = i;
        }
        return values[index];
    }
    if (progress <= keyTimes.front()) return values.front();
    if (progress >= keyTimes.back()) return values.back();
    for (std::size_t i = 0; i + 1 < values.size(); ++i) {
        if (progress < keyTimes[i + 1]) {
            const double span = keyTimes[i + 1] - keyTimes[i];
            // With key times 0, 0.5 and 1, progress 0.75 gives fraction (0.75 − 0.5) / 0.5 = 0.5
            // between the second and third values. A zero-length span from duplicate key times
            // jumps straight to the later value.
            return interpolate(values[i], values[i + 1], span > 0 ? (progress - keyTimes[i]) / span : 1);
        }
    }
    return values.back();
}

}  // namespace

std::optional<AnimationValue> KeyframeAnimation::valueAt(double time) const {
    // Writing the test as !(duration > 0) also rejects a NaN duration.
    if (values.empty() || !(duration > 0)) return std::nullopt;
    if (time < beginTime) {
        if (fillMode == FillMode::backwards || fillMode == FillMode::both) return valueAtProgress(*this, 0);
        return std::nullopt;
    }
    // The active interval excludes its end, so at exactly beginTime + duration the animation
    // counts as finished.
    if (time >= beginTime + duration) {
        if (isRemovedOnCompletion) return std::nullopt;
        if (fillMode == FillMode::forwards || fillMode == FillMode::both) return valueAtProgress(*this, 1);
        return std::nullopt;
    }
    return valueAtProgress(*this, (time - beginTime) / duration);
}

}  // namespace graphics
