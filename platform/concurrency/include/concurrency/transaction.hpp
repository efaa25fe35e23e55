#pragma once

#include <optional>
#include <utility>

namespace concurrency {

// How a change animates: a timing curve with a duration, or a spring; optionally delayed
// and repeated.
struct Animation {
    enum class Curve { linear, easeIn, easeOut, easeInOut, spring };

    Curve curve = Curve::easeInOut;
    double duration = 0.35;          // seconds (for springs: the settling time used)
    double response = 0.55;          // springs: the period of the undamped spring, seconds
    double dampingFraction = 0.825;  // springs
    double delay = 0.0;
    int repeatCount = 1;             // times the animation plays; 0 = for ever
    bool autoreverses = false;

    static Animation defaultAnimation() { return easeInOut(0.35); }
    static Animation linear(double duration) { return {Curve::linear, duration}; }
    static Animation easeIn(double duration) { return {Curve::easeIn, duration}; }
    static Animation easeOut(double duration) { return {Curve::easeOut, duration}; }
    static Animation easeInOut(double duration) { return {Curve::easeInOut, duration}; }
    static Animation spring(double response = 0.55, double dampingFraction = 0.825);

    Animation delayed(double seconds) const;
    Animation repeatForever(bool autoreverses = true) const;
    Animation repeated(int count, bool autoreverses = true) const;

    bool repeatsForever() const { return repeatCount == 0; }
    // Total time of one play (springs: until settled), without the delay.
    double playDuration() const;
    // The progress (0 → 1, springs may overshoot) `elapsed` seconds after the animation
    // began, delay, repetition and reversal included.
    double progress(double elapsed) const;
    // Whether the animation is over `elapsed` seconds after it began (never, when it repeats for ever).
    bool isFinished(double elapsed) const;

    bool operator==(const Animation&) const = default;
};

// What the current change carries: its animation, if any.
struct Transaction {
    std::optional<Animation> animation;
    bool disablesAnimations = false;
};

// The transaction of the change being made on this thread.
const Transaction& currentTransaction();

namespace detail {
class TransactionScope {
public:
    explicit TransactionScope(Transaction transaction);
    ~TransactionScope();
    TransactionScope(const TransactionScope&) = delete;
    TransactionScope& operator=(const TransactionScope&) = delete;

private:
    Transaction previous_;
};
}  // namespace detail

// Makes the changes inside `body` with an animation (default: ease-in-out 0.35 s).
template <typename F>
decltype(auto) withAnimation(std::optional<Animation> animation, F&& body) {
    detail::TransactionScope scope(Transaction{animation, false});
    return std::forward<F>(body)();
}
template <typename F>
decltype(auto) withAnimation(F&& body) {
    return withAnimation(Animation::defaultAnimation(), std::forward<F>(body));
}

// Makes the changes inside `body` under a given transaction.
template <typename F>
decltype(auto) withTransaction(Transaction transaction, F&& body) {
    detail::TransactionScope scope(std::move(transaction));
    return std::forward<F>(body)();
}

}  // namespace concurrency
