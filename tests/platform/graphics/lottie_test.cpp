/*
 * Tests LottieAnimation against a sliding-square fixture: its size, frame count, mapping from
 * progress to frame, and where draw puts the frame in a rect of another aspect ratio. Named loads
 * go through a Bundle and are expected to be cached, so a second load succeeds after the file is
 * deleted. Missing, malformed or empty files are expected to give an empty 0 × 0 animation that
 * logs one error and draws nothing.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "foundation/bundle.hpp"
#include "foundation/logger.hpp"
#include "graphics/canvas.hpp"
#include "graphics/lottie.hpp"
#include "graphics_test_support.hpp"

namespace graphics {
namespace {

using testing::colorNear;
using testing::fixture;
using testing::TemporaryDirectory;

const Color red = Color::rgb(1, 0, 0);

// The fixture: 100 × 100, 30 frames, a red box as wide as half the canvas sliding from the
// left half (first frame) to the right half (last frame).
TEST(LottieAnimationTest, DrawsTheFrameAtAProgressFittedIntoTheFrame) {
    const LottieAnimation animation = LottieAnimation::fromFile(fixture("sliding-square.json"));
    ASSERT_FALSE(animation.isEmpty());
    EXPECT_EQ(animation.size(), (Size{100, 100}));
    EXPECT_EQ(animation.frameCount(), 30);
    EXPECT_DOUBLE_EQ(animation.duration(), 1.0);
    EXPECT_EQ(animation.frameAt(0), 0);
    // Progress 0 to 1 maps onto frames 0 to 29, so progress 1 is the last of the 30 frames, not
    // one past it.
    EXPECT_EQ(animation.frameAt(1), 29);

    struct Case {
        double progress;
        bool leftRed;
    };
    for (const Case c : {Case{0, true}, Case{1, false}}) {
        SCOPED_TRACE(c.progress);
        // A wide frame: the square animation is fitted in its middle, x 50 to 150.
        Bitmap bitmap(200, 100);
        Canvas canvas(bitmap);
        // Fitting 100 × 100 into 200 × 100 keeps the height and centres the animation at x 50 to
        // 150. So x 75 is the middle of its left half, x 125 the middle of its right half, and x
        // 25 and 175 lie outside it.
        animation.draw(canvas, {0, 0, 200, 100}, c.progress);
        // Red, not blue: the colour channels arrive in cairo's order.
        EXPECT_TRUE(colorNear(bitmap.pixel(75, 50), c.leftRed ? red : Color::clear()));
        EXPECT_TRUE(colorNear(bitmap.pixel(125, 50), c.leftRed ? Color::clear() : red));
        EXPECT_TRUE(colorNear(bitmap.pixel(25, 50), Color::clear()));
        EXPECT_TRUE(colorNear(bitmap.pixel(175, 50), Color::clear()));
    }
}

TEST(LottieAnimationTest, NamedAnimationsComeFromTheBundleThroughTheCache) {
    TemporaryDirectory folder;
    // Copied under another name, so the file is found through the bundle rather than the fixture
    // path.
    std::filesystem::copy_file(fixture("sliding-square.json"), folder.path() / "pulse.json");
    const foundation::Bundle bundle(folder.path());

    const LottieAnimation first = LottieAnimation::named("pulse.json", bundle);
    ASSERT_FALSE(first.isEmpty());
    // Once loaded, the file is not read again.
    std::filesystem::remove(folder.path() / "pulse.json");
    // Still loads with the file gone, so the second call must be served from what the first one
    // loaded.
    EXPECT_FALSE(LottieAnimation::named("pulse.json", bundle).isEmpty());
}

TEST(LottieAnimationTest, MissingOrBrokenAnimationsAreLoggedAndDrawNothing) {
    TemporaryDirectory folder;
    // Valid JSON cut off in the middle of an object, so parsing fails.
    std::ofstream(folder.path() / "broken.json") << R"({"v":"5.5.2","fr":30,"layers":[{"ty":4,)";
    // Parses, but has no size, frames or layers.
    std::ofstream(folder.path() / "empty.json") << "{}";
    const foundation::Bundle bundle(folder.path());

    // A missing, a malformed and an empty animation must each come back empty and log exactly one
    // error.
    for (const char* name : {"missing.json", "broken.json", "empty"}) {
        SCOPED_TRACE(name);
        foundation::LogCapture log;
        const LottieAnimation animation = LottieAnimation::named(name, bundle);
        EXPECT_TRUE(animation.isEmpty());
        EXPECT_EQ(animation.size(), (Size{0, 0}));
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_EQ(log.lines()[0].level, foundation::LogLevel::error);

        Bitmap bitmap(50, 50);
        bitmap.fill(Color::white());
        Canvas canvas(bitmap);
        // Drawing an empty animation must change nothing: the white fill stays, as the checks
        // below test.
        animation.draw(canvas, {0, 0, 50, 50}, 0.5);
        EXPECT_EQ(testing::inkBounds(bitmap, 0.99), (Rect{0, 0, 50, 50}));
        EXPECT_TRUE(colorNear(bitmap.pixel(25, 25), Color::white()));
    }
}

}  // namespace
}  // namespace graphics
