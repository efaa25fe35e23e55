/*
 * Tests view animations with a ViewTester whose clock is moved by hand: the default animation, a
 * draw left stale when an animation ends between frames, insertion and removal transitions, a
 * repeating animation and a transaction that drops the animation for a subtree. A change made
 * inside withDefaultAnimation starts after settle, and each advance then moves the clock.
 * Positions are therefore read at known fractions of the default duration, checked at 0.175 and
 * 0.35 seconds.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "test_models.hpp"
#include "ui/testing.hpp"
#include "ui/ui.hpp"
#include "ui_test_support.hpp"

namespace ui {
namespace {

using testing::Controls;
using testing::ViewTester;

// Where the colour under an id shows now.
Rect shown(const ViewTester& tester, const std::string& id) { return tester.findID(id).findKind("Color").visualFrame(); }

// Ties a position and a width to controls->x, so one change animates an offset and a size at once;
// the width is 50 plus x.
struct Mover {
    ObservedObject<Controls> controls;
    View body() const {
        return VStack({Color::black().frame(50, 50).offset(controls->x.get(), 0).id("moved"),
                       Color::black().frame(50 + controls->x.get(), 20).id("resized")});
    }
};

TEST(Animation, AnAnimatedChangeInterpolatesOverTheDefaultDuration) {
    auto controls = std::make_shared<Controls>();
    ViewTester tester(Mover{controls});
    const double startX = shown(tester, "moved").minX();
    // Wrapping the change makes it animate: after settle the animation is running and the box
    // still shows at its start.
    withDefaultAnimation([&] { controls->x = 100; });
    tester.settle();
    EXPECT_TRUE(tester.screen().isAnimating());
    EXPECT_NEAR(shown(tester, "moved").minX(), startX, 0.01);

    // Ease-in-out passes the middle at half the time.
    tester.advance(0.175);
    EXPECT_NEAR(shown(tester, "moved").minX(), startX + 50, 0.5);
    const double halfWidth = shown(tester, "resized").width();
    // Half way to x = 100, the width 50 + x is 50 + 50 = 100.
    EXPECT_NEAR(halfWidth, 100, 0.5);

    tester.advance(0.175);
    EXPECT_NEAR(shown(tester, "moved").minX(), startX + 100, 0.01);
    // After 0.35 s in total the animation is over: x has reached 100, so the box has moved 100 and
    // the width is 150.
    EXPECT_NEAR(shown(tester, "resized").width(), 150, 0.01);
    EXPECT_FALSE(tester.screen().isAnimating());

    // Without an animation the change shows at once.
    controls->x = 0;
    tester.settle();
    EXPECT_NEAR(shown(tester, "moved").minX(), startX, 0.01);
}

struct Appearing {
    ObservedObject<Controls> controls;
    Transition transition;
    View body() const {
        return ZStack({Color::white(), If(controls->shown.get(), Color::black().frame(100, 100).transition(transition))});
    }
};

// A frame loop draws only when the screen asks for it; an animation that ends between two
// frames must still get its finished state drawn.
TEST(Animation, ADrawThatCaughtAnAnimationBeforeItsEndAsksForOneMore) {
    auto controls = std::make_shared<Controls>();
    ViewTester tester(Mover{controls});
    tester.render();
    EXPECT_FALSE(tester.screen().needsDisplay());

    withDefaultAnimation([&] { controls->x = 100; });
    tester.settle();
    // 200 ms is short of the 350 ms default, so the render that follows draws the box on its way.
    tester.clock().advance(std::chrono::milliseconds(200));
    ASSERT_TRUE(tester.screen().isAnimating());
    tester.render();
    // The animation ends before the next frame: nothing animates any more, yet the last
    // picture shows the box on its way.
    tester.clock().advance(std::chrono::milliseconds(300));
    ASSERT_FALSE(tester.screen().isAnimating());
    EXPECT_TRUE(tester.screen().needsDisplay());
    tester.render();
    EXPECT_FALSE(tester.screen().needsDisplay()) << "the finished state has been drawn";
}

TEST(Animation, ATransitionInsertsAndRemovesWithItsEffect) {
    auto controls = std::make_shared<Controls>();
    controls->shown = false;
    // Opacity combined with scale, so both show in the readings: half way, the box is half opaque
    // and half its 100 width.
    ViewTester tester(Appearing{controls, Transition::opacity().combined(Transition::scale())});
    // The box is found by kind and its 100-wide layout frame, which the scale leaves alone; only
    // visualFrame shows the scaled size.
    auto box = [&] { return tester.root().find([](const ViewNode& node) { return node.kind() == "Color" && node.frame().width() == 100; }); };
    ASSERT_FALSE(box());

    withDefaultAnimation([&] { controls->shown = true; });
    tester.settle();
    ASSERT_TRUE(box());
    EXPECT_NEAR(box().opacity(), 0, 0.01);
    tester.advance(0.175);
    EXPECT_NEAR(box().opacity(), 0.5, 0.01);
    EXPECT_NEAR(box().visualFrame().width(), 50, 0.5);
    tester.advance(0.175);
    EXPECT_NEAR(box().opacity(), 1, 0.01);
    EXPECT_NEAR(box().visualFrame().width(), 100, 0.01);

    // Leaving, it stays on the screen while it fades and shrinks, then goes.
    withDefaultAnimation([&] { controls->shown = false; });
    tester.settle();
    ASSERT_TRUE(box());
    EXPECT_TRUE(box().isRemoving());
    tester.advance(0.175);
    EXPECT_NEAR(box().opacity(), 0.5, 0.01);
    // 0.175 + 0.2 s is past the 0.35 s duration, so the removal has finished and the box is gone.
    tester.advance(0.2);
    EXPECT_FALSE(box());

    // Unanimated, it goes at once.
    controls->shown = true;
    tester.settle();
    controls->shown = false;
    tester.settle();
    EXPECT_FALSE(box());
}

TEST(Animation, MoveAndAsymmetricTransitions) {
    auto controls = std::make_shared<Controls>();
    controls->shown = false;
    ViewTester tester(
        Appearing{controls, Transition::asymmetric(Transition::move(Edge::trailing), Transition::move(Edge::leading))});
    auto box = [&] { return tester.root().find([](const ViewNode& node) { return node.kind() == "Color" && node.frame().width() == 100; }); };
    // With a linear one-second animation, half the time is half the way: the 100-point offset
    // shrinks to 50.
    withAnimation(Animation::linear(1), [&] { controls->shown = true; });
    tester.settle();
    const Rect rest = box().frame();
    // Entering from the trailing edge, by its own width.
    EXPECT_NEAR(box().visualFrame().minX(), rest.minX() + 100, 0.01);
    tester.advance(0.5);
    EXPECT_NEAR(box().visualFrame().minX(), rest.minX() + 50, 0.01);
    tester.advance(0.5);
    withAnimation(Animation::linear(1), [&] { controls->shown = false; });
    tester.settle();
    // Half way out towards the leading edge, the box sits 50 left of its rest position.
    tester.advance(0.5);
    // Leaving to the leading edge.
    EXPECT_NEAR(box().visualFrame().minX(), rest.minX() - 50, 0.01);
}

TEST(Animation, ARepeatingAnimationBoundToAValueGoesBackAndForth) {
    struct Pulse {
        State<bool> active{false};
        View body() const {
            auto active = this->active;
            return Color::black()
                .frame(50, 50)
                .scaleEffect(*active ? 1.2 : 1.0)
                .animation(Animation::easeInOut(1).repeatForever(true), *active)
                .onAppear([active] { active.set(!*active); });
        }
    };
    ViewTester tester(Pulse{});
    auto width = [&] { return tester.findKind("Color").visualFrame().width(); };
    EXPECT_NEAR(width(), 50, 0.01);
    tester.advance(0.5);
    // Over one second the scale runs 1.0 to 1.2 on the 50-point box: 55 at half a second, 60 at
    // one second, back to 50 after two, and still running.
    EXPECT_NEAR(width(), 55, 0.1);
    tester.advance(0.5);
    EXPECT_NEAR(width(), 60, 0.01);
    tester.advance(1);
    EXPECT_NEAR(width(), 50, 0.01);
    EXPECT_TRUE(tester.screen().isAnimating());
}

TEST(Animation, ATransactionCanRemoveTheAnimationFromASubtree) {
    auto controls = std::make_shared<Controls>();
    struct Split {
        ObservedObject<Controls> controls;
        View body() const {
            const double x = controls->x.get();
            return VStack({Color::black().frame(20, 20).offset(x, 0).id("animated"),
                           Color::black().frame(20, 20).offset(x, 0).transaction([](Transaction& transaction) {
                               // Resetting the transaction's animation for this subtree makes the
                               // change here show at once.
                               transaction.animation.reset();
                           }).id("still")});
        }
    };
    ViewTester tester(Split{controls});
    const double start = shown(tester, "still").minX();
    withDefaultAnimation([&] { controls->x = 100; });
    tester.settle();
    EXPECT_NEAR(shown(tester, "still").minX(), start + 100, 0.01);
    // The animated sibling has not moved yet, since settle only starts its animation.
    EXPECT_NEAR(shown(tester, "animated").minX(), start, 0.01);
}

}  // namespace
}  // namespace ui
