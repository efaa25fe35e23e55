/*
 * Checks the intro splash built by AppIntroView: where its pulse, three bolts, avatar and
 * lettering sit at two screen widths, that its animations change the picture over a background
 * reaching the screen's corners, and that a bundle without its resources leaves only that
 * background where each part would be. The partsOf helper gathers the four kinds of parts from a
 * ViewTester, so the layout and empty-bundle tests look at the same nodes. Time passes only
 * through the tester's advance, so renders taken at set moments can be compared.
 */
#include "shell/app_intro_view.hpp"

#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "foundation/bundle.hpp"
#include "screen_test_support.hpp"
#include "ui/testing.hpp"
#include "ui/ui.hpp"
#include "views/translation_background_view.hpp"

namespace quimbel {
namespace {

using testing::colorNear;
using testing::pixelAt;
using ui::testing::rectNear;
using ui::testing::ViewTester;

// The nodes the tests inspect, found by image name; a part that is not found tests false, which
// the ASSERT_TRUE checks catch before its frame is read.
struct SplashParts {
    ui::ViewNode pulse;
    std::vector<ui::ViewNode> bolts;
    ui::ViewNode avatar;
    ui::ViewNode lettering;
};

// The bolts come in the order findAll returns them, and the layout test matches index 0, 1 and 2
// against its fixed offsets and sizes.
SplashParts partsOf(const ViewTester& tester) {
    return {tester.findImage("pulse.json"),
            tester.root().findAll([](const ui::ViewNode& node) { return node.imageName() == "bolt.json"; }),
            tester.findImage("avatar_pet"), tester.findImage("splash_text")};
}

TEST(AppIntroView, BoltsAndAvatarSitAroundThePulseOnEveryScreenWidth) {
    // One width equal to the pulse and one narrower: at 320 the 393-wide pulse centred at 160 runs
    // from -36.5 to 356.5, past both sides.
    for (const double width : {393.0, 320.0}) {
        SCOPED_TRACE(width);
        ui::ScreenMetrics metrics;
        metrics.size.width = width;
        ViewTester tester(AppIntroView(), metrics);
        const auto parts = partsOf(tester);
        ASSERT_TRUE(parts.pulse);
        ASSERT_EQ(parts.bolts.size(), 3u);
        ASSERT_TRUE(parts.avatar);

        // 393 × 393 whatever the width, centred across the screen (beyond its sides when narrower).
        const ui::Rect pulse = parts.pulse.frame();
        EXPECT_NEAR(pulse.width(), 393, 0.01);
        EXPECT_NEAR(pulse.height(), 393, 0.01);
        EXPECT_NEAR(pulse.midX(), width / 2, 0.01);

        // Bolt and avatar offsets are taken from the pulse centre, so the same numbers hold at
        // both widths.
        const ui::Point centre = pulse.center();
        const ui::Point boltCentres[] = {{112, -90}, {68, -72}, {72, -36}};
        const ui::Size boltSizes[] = {{92.48, 130}, {62.48, 99}, {52.48, 79}};
        for (std::size_t index = 0; index < 3; ++index) {
            SCOPED_TRACE(index);
            // The visual centre includes the node's transform, which matters for the turned first
            // bolt.
            const ui::Point bolt = parts.bolts[index].visualCenter();
            EXPECT_NEAR(bolt.x - centre.x, boltCentres[index].x, 0.01);
            EXPECT_NEAR(bolt.y - centre.y, boltCentres[index].y, 0.01);
            EXPECT_NEAR(parts.bolts[index].frame().width(), boltSizes[index].width, 0.01);
            EXPECT_NEAR(parts.bolts[index].frame().height(), boltSizes[index].height, 0.01);
        }
        // The first bolt is turned by 15°, so its bounding box is wider than its frame.
        EXPECT_GT(parts.bolts[0].visualFrame().width(), 92.48 + 20);

        const ui::Rect avatar = parts.avatar.visualFrame();
        EXPECT_NEAR(avatar.width(), 183.12, 0.01);
        EXPECT_NEAR(avatar.midX(), centre.x, 0.01);
        // The avatar is centred horizontally on the pulse and sits 30 below its centre.
        EXPECT_NEAR(avatar.midY() - centre.y, 30, 0.01);

        // The lettering below the pulse, moved up by 60 and left by 16.
        const ui::Rect lettering = parts.lettering.visualFrame();
        // The lettering's top is 8 below the pulse's bottom, less the 60 it is moved up, so 52
        // above that bottom.
        EXPECT_NEAR(lettering.minY(), pulse.maxY() + 8 - 60, 0.01);
        EXPECT_NEAR(lettering.midX(), width / 2 - 16, 0.01);
    }
}

TEST(AppIntroView, AnimationsPlayOverABackgroundThatFillsTheScreen) {
    ViewTester tester{AppIntroView()};
    // The same scale goes to render and to pixelAt, so the sampled points map onto the bitmap's
    // pixels.
    const double scale = 1;
    const auto first = tester.render(scale);
    first.writePNG(testing::screensOutput() / "splash_at_0.0s.png");
    // Virtual time moves on 0.6 seconds between the two renders being compared.
    tester.advance(0.6);
    const auto later = tester.render(scale);
    tester.writePNG(testing::screensOutput() / "splash_at_0.6s.png", 2);

    // The gradient reaches into the corners under the safe areas in its outer colour.
    const auto violet = graphics::Color::rgb255(129, 88, 243);
    EXPECT_TRUE(colorNear(pixelAt(first, {1, 1}, scale), violet));
    EXPECT_TRUE(colorNear(pixelAt(first, {391, 850}, scale), violet));

    // Something inside the pulse and bolts changed between the two times.
    const ui::Rect pulse = tester.findImage("pulse.json").frame();
    int changed = 0;
    // Columns are clipped to the screen's 0–393 range because the pulse may overhang it; every
    // second point is sampled, and a sample counts as changed when the colours differ by more than
    // 0.05.
    for (double x = std::max(0.0, pulse.minX()); x < std::min(393.0, pulse.maxX()); x += 2) {
        for (double y = pulse.minY(); y < pulse.maxY(); y += 2) {
            changed += !colorNear(pixelAt(first, {x, y}, scale), pixelAt(later, {x, y}, scale), 0.05);
        }
    }
    EXPECT_GT(changed, 100);
}

TEST(AppIntroView, MissingAnimationsAndPicturesLeaveTheirPlacesEmpty) {
    // A bundle without any of the splash's resources.
    const auto empty = std::filesystem::temp_directory_path() / ("quimbel-empty-bundle-" + std::to_string(::getpid()));
    std::filesystem::create_directories(empty);
    const auto shipped = foundation::Bundle::main().resourcePath();
    // Resource lookups now go to the empty folder; only EXPECT checks follow inside the block, so
    // the shipped bundle is always put back afterwards.
    foundation::Bundle::setMain(empty);
    {
        ViewTester tester{AppIntroView()};
        const auto parts = partsOf(tester);
        // Even with nothing to show, the pulse and avatar keep their full sizes.
        EXPECT_NEAR(parts.pulse.frame().width(), 393, 0.01);
        EXPECT_NEAR(parts.avatar.frame().width(), 183.12, 0.01);
        const auto bitmap = tester.render(2);
        bitmap.writePNG(testing::screensOutput() / "splash_without_resources.png");

        // Where the animations and pictures would be, only the background shows.
        ViewTester background{TranslationBackgroundView{}};
        // The background alone, rendered at the same scale, is the reference for each place.
        const auto expected = background.render(2);
        std::vector<ui::Point> places = {parts.pulse.visualCenter(), parts.avatar.visualCenter(),
                                         parts.lettering.visualCenter()};
        for (const auto& bolt : parts.bolts) places.push_back(bolt.visualCenter());
        for (const auto& place : places) {
            SCOPED_TRACE(::testing::PrintToString(place));
            // At every part's centre the splash's pixel must match the bare background within
            // 0.01.
            EXPECT_TRUE(colorNear(pixelAt(bitmap, place, 2), pixelAt(expected, place, 2), 0.01));
        }
    }
    foundation::Bundle::setMain(shipped);
    // The empty folder is removed only after the shipped bundle is back in place.
    std::filesystem::remove_all(empty);
}

}  // namespace
}  // namespace quimbel
