#include "views/partial_circle_view.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "concurrency/observable.hpp"
#include "screen_test_support.hpp"
#include "ui/testing.hpp"
#include "ui/ui.hpp"

namespace quimbel {
namespace {

using testing::colorNear;
using testing::pixelAt;
using ui::testing::rectNear;
using ui::testing::ViewTester;

graphics::Path ringAt(double progress, const ui::Rect& rect) {
    return PartialCircleShape{ui::Binding<double>::constant(progress)}.path(rect);
}

TEST(PartialCircleShape, GrowsClockwiseFromTheTopOnTheCircleOfTheWidth) {
    // Wider than high: the arc's circle (radius 100 about (110, 70)) overflows the rectangle,
    // while the full outline is the ellipse inside it.
    const ui::Rect rect(10, 20, 200, 100);
    struct Case {
        double progress;
        std::optional<ui::Rect> bounds;  // none: nothing is drawn
        std::optional<ui::Point> end;
    };
    const double notANumber = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {-5, std::nullopt, std::nullopt},
        {0, std::nullopt, std::nullopt},
        {notANumber, std::nullopt, std::nullopt},
        {25, ui::Rect(110, -30, 100, 100), ui::Point{210, 70}},
        {50, ui::Rect(110, -30, 100, 200), ui::Point{110, 170}},
        {75, ui::Rect(10, -30, 200, 200), ui::Point{10, 70}},
        {100, rect, std::nullopt},
        {150, rect, std::nullopt},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.progress);
        const auto path = ringAt(item.progress, rect);
        if (!item.bounds) {
            EXPECT_TRUE(path.isEmpty());
            continue;
        }
        ASSERT_FALSE(path.isEmpty());
        EXPECT_TRUE(rectNear(path.boundingRect(), *item.bounds, 0.05));
        if (item.end) {
            // An arc starts at the top of its circle.
            EXPECT_NEAR(path.elements().front().points[0].x, 110, 0.01);
            EXPECT_NEAR(path.elements().front().points[0].y, -30, 0.01);
            ASSERT_TRUE(path.currentPoint());
            EXPECT_NEAR(path.currentPoint()->x, item.end->x, 0.01);
            EXPECT_NEAR(path.currentPoint()->y, item.end->y, 0.01);
        }
    }

    // A hair of progress is a short arc leaving the top to the right.
    const auto start = ringAt(0.5, rect);
    ASSERT_TRUE(start.currentPoint());
    EXPECT_GT(start.currentPoint()->x, 110);
    EXPECT_LT(start.currentPoint()->x, 115);
    // Higher than wide: the arc's circle is the width's, centred; the full outline an upright ellipse.
    EXPECT_TRUE(rectNear(ringAt(50, {0, 0, 60, 100}).boundingRect(), {30, 20, 30, 60}, 0.05));
    EXPECT_TRUE(rectNear(ringAt(100, {0, 0, 60, 100}).boundingRect(), {0, 0, 60, 100}, 0.05));
}

// The progress a test changes from outside the screen.
struct Progress : concurrency::ObservableObject {
    concurrency::Published<double> percent{*this, 10};
};

struct RingHost {
    ui::ObservedObject<Progress> progress;

    ui::View body() const {
        auto model = progress.get();
        const ui::Binding<double> percent([model] { return model->percent.get(); },
                                          [model](double value) { model->percent = value; });
        return ui::ZStack({ui::Color::white().ignoresSafeArea(),
                           ui::View(PartialCircleView{percent}).frame(100, 100).id("ring")});
    }
};

TEST(PartialCircleView, DrawsANewValueAtOnceEvenInsideAnAnimation) {
    auto progress = std::make_shared<Progress>();
    ViewTester tester(RingHost{progress});
    const ui::Rect ring = tester.findID("ring").frame();
    const auto pink = graphics::Color::rgb255(254, 72, 114);
    const double scale = 2;
    // The nine o'clock point, which only progress beyond 75 reaches.
    const ui::Point nineOClock{ring.minX(), ring.midY()};
    const ui::Point top{ring.midX() + 1, ring.minY()};

    auto bitmap = tester.render(scale);
    EXPECT_TRUE(colorNear(pixelAt(bitmap, top, scale), pink));
    EXPECT_FALSE(colorNear(pixelAt(bitmap, nineOClock, scale), pink));

    ui::withDefaultAnimation([&] { progress->percent = 90; });
    tester.settle();
    bitmap = tester.render(scale);
    bitmap.writePNG(testing::screensOutput() / "partial_circle_90.png");
    EXPECT_TRUE(colorNear(pixelAt(bitmap, nineOClock, scale), pink)) << "not interpolated from 10";
}

}  // namespace
}  // namespace quimbel
