#include "concurrency/transaction.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace concurrency {

// ---- The current transaction

namespace {
thread_local Transaction current;
}  // namespace

const Transaction& currentTransaction() { return current; }

namespace detail {
TransactionScope::TransactionScope(Transaction transaction) : previous_(std::move(current)) {
    current = std::move(transaction);
}
TransactionScope::~TransactionScope() { current = std::move(previous_); }
}  // namespace detail

// ---- Timing curves

namespace {

// How close a spring must stay to its target to count as settled.
constexpr double settleTolerance = 0.001;

// A cubic Bézier timing curve from (0,0) to (1,1) with control points (x1,y1) and (x2,y2).
struct CubicBezier {
    double x1, y1, x2, y2;

    static double at(double s, double p1, double p2) {
        const double inverse = 1.0 - s;
        return 3.0 * inverse * inverse * s * p1 + 3.0 * inverse * s * s * p2 + s * s * s;
    }
    static double slope(double s, double p1, double p2) {
        const double inverse = 1.0 - s;
        return 3.0 * inverse * inverse * p1 + 6.0 * inverse * s * (p2 - p1) + 3.0 * s * s * (1.0 - p2);
    }

    // y for a given x: x(s) is increasing on [0, 1] for control x within [0, 1], so Newton's
    // method with a bisection fallback finds s.
    double operator()(double x) const {
        double s = x;
        for (int i = 0; i < 8; ++i) {
            const double error = at(s, x1, x2) - x;
            if (std::abs(error) < 1e-9) return at(s, y1, y2);
            const double d = slope(s, x1, x2);
            if (std::abs(d) < 1e-9) break;
            s = std::clamp(s - error / d, 0.0, 1.0);
        }
        double low = 0.0, high = 1.0;
        s = x;
        for (int i = 0; i < 60; ++i) {
            const double value = at(s, x1, x2);
            if (std::abs(value - x) < 1e-9) break;
            (value < x ? low : high) = s;
            s = (low + high) / 2.0;
        }
        return at(s, y1, y2);
    }
};

constexpr CubicBezier easeInCurve{0.42, 0.0, 1.0, 1.0};
constexpr CubicBezier easeOutCurve{0.0, 0.0, 0.58, 1.0};
constexpr CubicBezier easeInOutCurve{0.42, 0.0, 0.58, 1.0};

// A damped harmonic oscillator released at rest at 0 with its rest point at 1.
struct Spring {
    double response;  // period of the undamped spring, seconds
    double damping;   // damping fraction (1 = critical)

    double position(double t) const {
        if (response <= 0.0) return 1.0;
        const double omega = 2.0 * std::numbers::pi / response;
        const double zeta = std::max(damping, 0.0);
        if (std::abs(zeta - 1.0) < 1e-6) return 1.0 - std::exp(-omega * t) * (1.0 + omega * t);
        if (zeta < 1.0) {
            const double omegaD = omega * std::sqrt(1.0 - zeta * zeta);
            return 1.0 - std::exp(-zeta * omega * t) *
                             (std::cos(omegaD * t) + zeta * omega / omegaD * std::sin(omegaD * t));
        }
        const double root = std::sqrt(zeta * zeta - 1.0);
        const double slow = -omega * (zeta - root);
        const double fast = -omega * (zeta + root);
        return 1.0 + (fast * std::exp(slow * t) - slow * std::exp(fast * t)) / (slow - fast);
    }

    bool settledAfter(double t) const { return std::abs(1.0 - position(t)) <= settleTolerance; }

    // The time after which the spring stays within the tolerance of its target.
    double settlingTime() const {
        if (response <= 0.0) return 0.0;
        if (damping <= 0.0) return std::numeric_limits<double>::infinity();
        const double omega = 2.0 * std::numbers::pi / response;
        // An upper bound: the envelope of the oscillation, or (without oscillation, where
        // the distance only shrinks) the first settled time found by doubling.
        double bound;
        if (damping < 1.0) {
            bound = std::log(1.0 / (settleTolerance * std::sqrt(1.0 - damping * damping))) / (damping * omega);
        } else {
            bound = response;
            while (!settledAfter(bound)) bound *= 2.0;
        }
        // The last unsettled moment before the bound, then refined between two samples.
        constexpr int samples = 4096;
        const double step = bound / samples;
        double lastUnsettled = -1.0;
        for (int i = samples; i >= 0; --i) {
            if (!settledAfter(i * step)) {
                lastUnsettled = i * step;
                break;
            }
        }
        if (lastUnsettled < 0.0) return 0.0;
        double low = lastUnsettled, high = std::min(lastUnsettled + step, bound);
        for (int i = 0; i < 50; ++i) {
            const double middle = (low + high) / 2.0;
            (settledAfter(middle) ? high : low) = middle;
        }
        return high;
    }
};

}  // namespace

// ---- Animation

Animation Animation::spring(double response, double dampingFraction) {
    Animation animation;
    animation.curve = Curve::spring;
    animation.response = response;
    animation.dampingFraction = dampingFraction;
    animation.duration = animation.playDuration();
    return animation;
}

Animation Animation::delayed(double seconds) const {
    Animation animation = *this;
    animation.delay = seconds;
    return animation;
}

Animation Animation::repeatForever(bool autoreverses) const {
    Animation animation = *this;
    animation.repeatCount = 0;
    animation.autoreverses = autoreverses;
    return animation;
}

Animation Animation::repeated(int count, bool autoreverses) const {
    Animation animation = *this;
    animation.repeatCount = std::max(count, 1);  // 0 would mean "for ever"
    animation.autoreverses = autoreverses;
    return animation;
}

double Animation::playDuration() const {
    if (curve != Curve::spring) return std::max(duration, 0.0);
    // Finding the settling time takes thousands of evaluations and a frame asks for it
    // again for every animated value: the last answer is kept.
    thread_local double lastResponse = std::numeric_limits<double>::quiet_NaN();
    thread_local double lastDamping = std::numeric_limits<double>::quiet_NaN();
    thread_local double lastSettlingTime = 0.0;
    if (response != lastResponse || dampingFraction != lastDamping) {
        lastSettlingTime = Spring{response, dampingFraction}.settlingTime();
        lastResponse = response;
        lastDamping = dampingFraction;
    }
    return lastSettlingTime;
}

bool Animation::isFinished(double elapsed) const {
    if (repeatsForever()) return false;
    return elapsed >= delay + playDuration() * repeatCount;
}

double Animation::progress(double elapsed) const {
    const double time = elapsed - delay;
    if (time <= 0.0) return 0.0;
    if (isFinished(elapsed)) return 1.0;
    const double play = playDuration();
    if (!(play > 0.0)) return 1.0;

    double local = time;
    bool reversed = false;
    if (std::isfinite(play)) {
        const double plays = std::floor(time / play);
        local = time - plays * play;
        reversed = autoreverses && std::fmod(plays, 2.0) == 1.0;
    }

    double value = 0.0;
    switch (curve) {
    case Curve::linear: value = local / play; break;
    case Curve::easeIn: value = easeInCurve(local / play); break;
    case Curve::easeOut: value = easeOutCurve(local / play); break;
    case Curve::easeInOut: value = easeInOutCurve(local / play); break;
    case Curve::spring: value = Spring{response, dampingFraction}.position(local); break;
    }
    return reversed ? 1.0 - value : value;
}

}  // namespace concurrency
