/*
 * Checks where the wallpaper's two paw-print images sit on the default 393 × 852 screen, once with
 * no geometry and once inside a GeometryReader on a 390 × 844 screen, and that its gradient is
 * drawn under the safe areas. Each test also writes a PNG of the screen to the screens output
 * folder.
 */
#include "emoji/emoji_browser_wallpaper_view.hpp"

#include <gtest/gtest.h>

#include "screen_test_support.hpp"
#include "ui/testing.hpp"
#include "ui/ui.hpp"

namespace quimbel {
namespace {

using testing::colorNear;
using testing::pixelAt;
using ui::testing::rectNear;
using ui::testing::ViewTester;

// The safe area of the default screen runs from y 59 to y 818.
constexpr double safeTop = 59;
// The screen height less its 34-point bottom inset, 818, the same bottom edge the comment above
// gives.
constexpr double safeBottom = 852 - 34;

TEST(EmojiBrowserWallpaperView, WithoutAGeometryThePawPrintsSitInOppositeCorners) {
    ViewTester tester(EmojiBrowserWallpaperView{});
    const auto top = tester.findImage("paw_bg_top");
    const auto bottom = tester.findImage("paw_bg_bottom");
    ASSERT_TRUE(top);
    ASSERT_TRUE(bottom);
    const ui::Size natural = graphics::Image::named("paw_bg_top")->size();
    EXPECT_TRUE(rectNear(top.visualFrame(), {0, safeTop, natural.width, natural.height}));
    const ui::Size naturalBottom = graphics::Image::named("paw_bg_bottom")->size();
    // Right-aligned against the 393-wide screen, with its bottom edge 60 above the safe bottom: a
    // print 100 high would span y 658 to 758.
    EXPECT_TRUE(rectNear(bottom.visualFrame(), {393 - naturalBottom.width, safeBottom - naturalBottom.height - 60,
                                                naturalBottom.width, naturalBottom.height}));

    // At scale 1 a point maps to one pixel, so pixelAt can take the screen's point coordinates as
    // they are; only the written PNG is at scale 2.
    const double scale = 1;
    const auto bitmap = tester.render(scale);
    tester.writePNG(testing::screensOutput() / "emoji_wallpaper.png", 2);
    // The gradient reaches under the safe areas: pink at the top-left corner, blue at the bottom-right.
    EXPECT_TRUE(colorNear(pixelAt(bitmap, {0, 0}, scale), graphics::Color::rgb255(254, 72, 114)));
    // {392, 851} is the last point of the 393 × 852 screen, inside the bottom safe-area inset.
    EXPECT_TRUE(colorNear(pixelAt(bitmap, {392, 851}, scale), graphics::Color::rgb255(82, 96, 250)));
}

TEST(EmojiBrowserWallpaperView, WithAGeometryThePawPrintFramesAreAsWideAsTheContainer) {
    struct PlayerScreen {
        ui::View body() const {
            return ui::GeometryReader([](const ui::GeometryProxy& proxy) {
                return ui::View(EmojiBrowserWallpaperView{proxy});
            });
        }
    };
    ui::ScreenMetrics metrics;
    metrics.size = {390, 844};
    ViewTester tester(PlayerScreen{}, metrics);
    // The frame being measured is the image's parent, so the parent must span the container's full
    // 390 width.
    const auto top = tester.findImage("paw_bg_top").parent();
    const auto bottom = tester.findImage("paw_bg_bottom").parent();
    const double safeHeight = 844 - 59 - 34;
    // The 552.22-high frame is centred in the safe area: 844 − 59 − 34 = 751, (751 − 552.22) / 2 =
    // 99.39, so frameTop = 158.39. The top frame is then raised 50 (to 108.39) and the bottom one
    // 20 (to 138.39).
    const double frameTop = 59 + (safeHeight - 552.22) / 2;
    EXPECT_TRUE(rectNear(top.visualFrame(), {0, frameTop - 50, 390, 552.22}));
    EXPECT_TRUE(rectNear(bottom.visualFrame(), {0, frameTop - 20, 390, 552.22}));
    // Each print lies in its corner of its frame.
    EXPECT_NEAR(tester.findImage("paw_bg_top").visualFrame().minX(), 0, 0.01);
    EXPECT_NEAR(tester.findImage("paw_bg_top").visualFrame().minY(), frameTop - 50, 0.01);
    EXPECT_NEAR(tester.findImage("paw_bg_bottom").visualFrame().maxX(), 390, 0.01);
    EXPECT_NEAR(tester.findImage("paw_bg_bottom").visualFrame().maxY(), frameTop - 20 + 552.22, 0.01);
    tester.writePNG(testing::screensOutput() / "emoji_wallpaper_with_geometry.png", 2);
}

}  // namespace
}  // namespace quimbel
