/*
 * Checks Animation's progress for a given elapsed time across timing curves, delay, repetition and
 * springs. It also checks how a spring's play duration is found, and how withAnimation scopes the
 * current transaction. Expected values are compared within 1e-6.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "concurrency/transaction.hpp"

namespace concurrency {
namespace {

// Worked cases: linear(2.0) at 0.5 s gives 0.5 / 2 = 0.25. With delayed(0.5), 1.0 s elapsed leaves
// 0.5 s of play, giving 0.5. repeated(3) at 1.25 s is in its second play, which runs backwards,
// giving 1 − 0.25 = 0.75. repeatForever at 101.25 s is in play 102, reversed likewise to 0.75. A
// zero duration jumps straight to 1.
TEST(Animation, ProgressFollowsItsCurveDelayAndRepetition) {
    struct Case {
        const char* name;
        Animation animation;
        double elapsed;
        double expected;
    };
    // Bézier values solved independently for x → y.
    const Case cases[] = {
        {"linear, a quarter in", Animation::linear(2.0), 0.5, 0.25},
        {"ease in, halfway", Animation::easeIn(1.0), 0.5, 0.3153568},
        {"ease in, a quarter in", Animation::easeIn(1.0), 0.25, 0.0934647},
        {"ease out, halfway", Animation::easeOut(1.0), 0.5, 0.6846432},
        {"ease out, a quarter in", Animation::easeOut(1.0), 0.25, 0.3781381},
        {"ease in-out, halfway", Animation::easeInOut(1.0), 0.5, 0.5},
        {"ease in-out, a quarter in", Animation::easeInOut(1.0), 0.25, 0.1291619},
        {"ease in-out, three quarters in", Animation::easeInOut(2.0), 1.5, 0.8708381},
        {"before it starts", Animation::linear(1.0), 0.0, 0.0},
        {"after it ends", Animation::easeIn(1.0), 1.5, 1.0},
        {"during its delay", Animation::linear(1.0).delayed(0.5), 0.4, 0.0},
        {"after its delay", Animation::linear(1.0).delayed(0.5), 1.0, 0.5},
        {"second play, reversed", Animation::linear(1.0).repeated(3), 1.25, 0.75},
        {"third play, forward", Animation::linear(1.0).repeated(3), 2.25, 0.25},
        {"repeated, not reversed", Animation::linear(1.0).repeated(2, false), 1.25, 0.25},
        {"repeated, over", Animation::linear(1.0).repeated(2), 2.5, 1.0},
        {"for ever, reversed", Animation::linear(1.0).repeatForever(), 101.25, 0.75},
        {"for ever, forward only", Animation::linear(1.0).repeatForever(false), 101.25, 0.25},
        {"critically damped spring", Animation::spring(0.5, 1.0), 0.1, 0.3577396},
        {"underdamped spring at its overshoot", Animation::spring(0.55, 0.5), 0.3175426, 1.1630335},
        {"no time, no animation", Animation::linear(0.0), 0.1, 1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(c.animation.progress(c.elapsed), c.expected, 1e-6);
    }
}

// A spring's duration is its settling time: the point from which progress stays within 0.001 of
// its end value 1.
TEST(Animation, ASpringPlaysUntilItSettlesWithinATenthOfAPercent) {
    const Animation springs[] = {
        Animation::spring(),           // underdamped
        Animation::spring(0.3, 1.0),   // critically damped
        Animation::spring(1.0, 2.0),   // overdamped
    };
    for (const auto& spring : springs) {
        SCOPED_TRACE(spring.dampingFraction);
        // The settling time is computed from the spring's parameters, and the test expects it to
        // be stored as the animation's duration.
        const double settled = spring.playDuration();
        EXPECT_GT(settled, 0.0);
        EXPECT_DOUBLE_EQ(spring.duration, settled);
        // A millisecond before the settling time the spring is still farther than 0.001 from 1, so
        // the computed time is not later than needed.
        EXPECT_GT(std::abs(1.0 - spring.progress(settled - 1e-3)), 0.001);
        // Samples 100 times, from the settling time up to three times it in steps of a fiftieth of
        // it, to show the spring never leaves the band again.
        for (double t = settled; t < 3.0 * settled; t += settled / 50.0) {
            ASSERT_LE(std::abs(1.0 - spring.progress(t)), 0.001) << "at " << t;
        }
        // isFinished switches exactly at the settling time, matching playDuration.
        EXPECT_FALSE(spring.isFinished(settled - 1e-3));
        EXPECT_TRUE(spring.isFinished(settled));
    }
    // Repeating for ever never finishes, however long the elapsed time.
    EXPECT_FALSE(Animation::spring().repeatForever().isFinished(1e6));
}

// withAnimation without an animation uses easeInOut(0.35). An explicit animation, or nullopt,
// replaces the current one only inside its body. The outer animation is back after each nested
// call returns, and none is set outside.
TEST(Transaction, WithAnimationSetsTheCurrentTransactionForItsBodyOnly) {
    EXPECT_FALSE(currentTransaction().animation);
    withAnimation([] {
        EXPECT_EQ(currentTransaction().animation, Animation::easeInOut(0.35));
        withAnimation(Animation::linear(1.0), [] { EXPECT_EQ(currentTransaction().animation, Animation::linear(1.0)); });
        withAnimation(std::nullopt, [] { EXPECT_FALSE(currentTransaction().animation); });
        EXPECT_EQ(currentTransaction().animation, Animation::easeInOut(0.35));
    });
    EXPECT_FALSE(currentTransaction().animation);
}

}  // namespace
}  // namespace concurrency
