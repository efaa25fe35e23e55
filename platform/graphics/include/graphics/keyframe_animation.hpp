#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "graphics/color.hpp"
#include "graphics/geometry.hpp"

namespace graphics {

// A value of an animatable layer property: "opacity" (double), "position" (Point),
// "transform" (AffineTransform) or "backgroundColor" (Color).
using AnimationValue = std::variant<double, Point, AffineTransform, Color>;

enum class CalculationMode {
    // Each value holds, unchanged, from its key time until the next key time.
    discrete,
    // Values are interpolated in a straight line between neighbouring key times.
    linear,
};

// Whether the animation's values show before its begin time (backwards) and after its end
// (forwards), while it is still on its layer.
enum class FillMode { removed, forwards, backwards, both };

// Animates one property of a layer through a list of values. Times are seconds on the
// timeline the layer tree is rendered at.
//
// Key times are fractions of the duration, from 0 to 1, non-decreasing. In discrete mode
// value i holds from key time i until key time i + 1; there may be one key time more than
// values (the last one closes the last value's interval) or as many (the last value then holds
// until the end). In linear mode there are as many key times as values. Key times that do not
// fit these rules are ignored and the values are spread evenly instead.
struct KeyframeAnimation {
    std::string keyPath;
    std::vector<AnimationValue> values;
    std::vector<double> keyTimes;
    CalculationMode calculationMode = CalculationMode::linear;
    double beginTime = 0;
    double duration = 0;
    FillMode fillMode = FillMode::removed;
    // Whether the animation leaves its layer when it ends; a removed animation shows nothing
    // after its end, whatever its fill mode.
    bool isRemovedOnCompletion = true;

    // The animated value at `time`, or nothing when the animation does not act then (before
    // its begin without a backwards fill, after its end unless filled forwards and kept, or when
    // it has no values or no positive duration).
    std::optional<AnimationValue> valueAt(double time) const;
};

}  // namespace graphics
