#include <cmath>

#include <gtest/gtest.h>

#include "graphics/canvas.hpp"
#include "graphics_test_support.hpp"

namespace graphics {
namespace {

using testing::colorNear;

const Color red = Color::rgb(1, 0, 0);
const Color blue = Color::rgb(0, 0, 1);

TEST(CanvasPaintTest, LinearGradientRunsBetweenItsUnitPoints) {
    Bitmap bitmap(100, 200);
    Canvas canvas(bitmap);
    const LinearGradient gradient{{{red, 0}, {blue, 1}}, UnitPoint::top(), UnitPoint::bottom()};
    canvas.fill(Path::rect({0, 0, 100, 200}), gradient);

    EXPECT_TRUE(colorNear(bitmap.pixel(50, 0), red, 0.02));
    EXPECT_TRUE(colorNear(bitmap.pixel(50, 199), blue, 0.02));
    EXPECT_TRUE(colorNear(bitmap.pixel(10, 100), Color::rgb(0.5, 0, 0.5), 0.02));
    // Across the gradient's direction nothing changes.
    EXPECT_TRUE(colorNear(bitmap.pixel(0, 60), bitmap.pixel(99, 60), 0.005));
}

// The splash background: from the centre colour to the outer one on the ellipse inscribed in
// the view, the outer colour beyond it.
TEST(CanvasPaintTest, EllipticalGradientReachesTheInscribedEllipseOfAWideFrame) {
    Bitmap bitmap(200, 100);
    Canvas canvas(bitmap);
    const Color inner = Color::rgb255(252, 133, 135);
    const Color outer = Color::rgb255(129, 88, 243);
    const EllipticalGradient gradient{{{inner, 0}, {outer, 1}}, UnitPoint::center(), 0, 0.5};
    canvas.fill(Path::rect({0, 0, 200, 100}), gradient);

    EXPECT_TRUE(colorNear(bitmap.pixel(100, 50), inner, 0.02));
    // Halfway to the ellipse both horizontally and vertically: the same mix.
    EXPECT_TRUE(colorNear(bitmap.pixel(150, 50), bitmap.pixel(100, 75), 0.02));
    EXPECT_TRUE(colorNear(bitmap.pixel(199, 50), outer, 0.02));
    EXPECT_TRUE(colorNear(bitmap.pixel(100, 0), outer, 0.02));
    EXPECT_TRUE(colorNear(bitmap.pixel(0, 0), outer, 0.0));
}

TEST(CanvasShadowTest, HardShadowIsTheShapeMovedByTheOffset) {
    Bitmap bitmap(100, 100);
    Canvas canvas(bitmap);
    canvas.drawWithShadow({Color::black(0.5), 0, {0, 4}},
                          [](Canvas& c) { c.fill(Path::rect({20, 20, 60, 40}), Color::white()); });

    EXPECT_TRUE(colorNear(bitmap.pixel(50, 40), Color::white()));
    EXPECT_TRUE(colorNear(bitmap.pixel(50, 61), Color::black(0.5)));
    EXPECT_TRUE(colorNear(bitmap.pixel(50, 63), Color::black(0.5)));
    EXPECT_TRUE(colorNear(bitmap.pixel(50, 65), Color::clear()));
    EXPECT_TRUE(colorNear(bitmap.pixel(50, 19), Color::clear()));
}

TEST(CanvasShadowTest, BlurredShadowFadesOverItsRadiusOnEachSide) {
    Bitmap shadowed(200, 200);
    Canvas target(shadowed);
    target.drawWithShadow({Color::black(1), 8, {0, 0}},
                          [](Canvas& c) { c.fill(Path::rect({60, 60, 80, 80}), Color::white()); });
    // Outside the edge at x = 140 the shadow falls off smoothly, to nothing by 2.5 radii.
    const double atEdge = shadowed.pixel(140, 100).alpha;
    const double near = shadowed.pixel(143, 100).alpha;
    const double far = shadowed.pixel(146, 100).alpha;
    EXPECT_NEAR(atEdge, 0.5, 0.1);
    EXPECT_GT(near, far);
    EXPECT_GT(far, 0.0);
    EXPECT_LT(shadowed.pixel(160, 100).alpha, 0.02);
    // The same on the opposite side.
    EXPECT_NEAR(shadowed.pixel(56, 100).alpha, near, 0.02);
    // The shape itself is drawn over its shadow.
    EXPECT_TRUE(colorNear(shadowed.pixel(100, 100), Color::white()));
}

TEST(CanvasShadowTest, ShadowScalesWithTheCanvas) {
    Bitmap bitmap(200, 200);
    Canvas canvas(bitmap);
    canvas.scale(2, 2);
    canvas.drawWithShadow({Color::black(1), 0, {0, 4}},
                          [](Canvas& c) { c.fill(Path::rect({20, 20, 40, 20}), Color::white()); });
    // The shape ends at y = 80 pixels; its shadow reaches 8 pixels further.
    EXPECT_TRUE(colorNear(bitmap.pixel(80, 86), Color::black()));
    EXPECT_TRUE(colorNear(bitmap.pixel(80, 89), Color::clear()));
}

TEST(CanvasShadowTest, AWideShadowFallsOffLikeAGaussianWithoutSteps) {
    // A radius of 64 points blurs with a standard deviation of 32 pixels: outside a long straight
    // edge the shadow's opacity is the normal distribution's tail at the distance.
    Bitmap bitmap(600, 600);
    Canvas canvas(bitmap);
    canvas.drawWithShadow({Color::black(1), 64, {0, 0}},
                          [](Canvas& c) { c.fill(Path::rect({100, 100, 400, 400}), Color::white()); });
    const auto tail = [](double distance) { return 0.5 * std::erfc(distance / 32 / std::sqrt(2.0)); };
    for (const double distance : {4.0, 16.0, 32.0, 64.0}) {
        SCOPED_TRACE(distance);
        EXPECT_NEAR(bitmap.pixel(static_cast<int>(500 + distance), 300).alpha, tail(distance + 0.5), 0.03);
    }
    // Smooth from pixel to pixel, along and across the edge.
    for (int x = 501; x < 599; ++x) {
        EXPECT_LE(bitmap.pixel(x + 1, 300).alpha, bitmap.pixel(x, 300).alpha + 0.005) << x;
        EXPECT_NEAR(bitmap.pixel(x + 1, 300).alpha, bitmap.pixel(x, 300).alpha, 0.02) << x;
    }
    for (int y = 250; y < 350; ++y) EXPECT_NEAR(bitmap.pixel(520, y + 1).alpha, bitmap.pixel(520, y).alpha, 0.01) << y;
    EXPECT_TRUE(colorNear(bitmap.pixel(300, 300), Color::white()));
}

TEST(CanvasShadowTest, AShadowInsideShadowedContentKeepsItsOwn) {
    Bitmap bitmap(200, 100);
    Canvas canvas(bitmap);
    canvas.drawWithShadow({Color::rgb(1, 0, 0), 0, {0, 10}}, [](Canvas& outer) {
        outer.fill(Path::rect({10, 10, 40, 40}), Color::white());
        outer.drawWithShadow({Color::rgb(0, 0, 1), 0, {10, 0}},
                             [](Canvas& inner) { inner.fill(Path::rect({100, 10, 40, 40}), Color::white()); });
    });
    EXPECT_TRUE(colorNear(bitmap.pixel(30, 30), Color::white()));
    EXPECT_TRUE(colorNear(bitmap.pixel(120, 30), Color::white()));
    // The inner shadow, and the outer shadow of everything, the inner shadow included.
    EXPECT_TRUE(colorNear(bitmap.pixel(145, 30), Color::rgb(0, 0, 1)));
    EXPECT_TRUE(colorNear(bitmap.pixel(30, 55), Color::rgb(1, 0, 0)));
    EXPECT_TRUE(colorNear(bitmap.pixel(145, 55), Color::rgb(1, 0, 0)));
}

TEST(CanvasGroupTest, GroupOpacityAppliesToTheWholeGroupOnce) {
    Bitmap bitmap(100, 100);
    Canvas canvas(bitmap);
    canvas.drawGroup(0.5, [](Canvas& c) {
        c.fill(Path::rect({10, 10, 50, 50}), red);
        c.fill(Path::rect({40, 40, 50, 50}), blue);
    });
    // Where the squares overlap only the front one shows, at half opacity (not a mix of both).
    EXPECT_TRUE(colorNear(bitmap.pixel(50, 50), Color::rgb(0, 0, 1, 0.5)));
    EXPECT_TRUE(colorNear(bitmap.pixel(20, 20), Color::rgb(1, 0, 0, 0.5)));
}

TEST(CanvasClipTest, DrawingShowsOnlyInsideTheClipUntilRestored) {
    Bitmap bitmap(100, 100);
    Canvas canvas(bitmap);
    canvas.save();
    canvas.clip(Path::ellipse({0, 0, 100, 100}));
    canvas.fill(Path::rect({0, 0, 100, 100}), red);
    canvas.restore();
    EXPECT_TRUE(colorNear(bitmap.pixel(50, 50), red));
    EXPECT_TRUE(colorNear(bitmap.pixel(3, 3), Color::clear()));

    canvas.fill(Path::rect({0, 0, 10, 10}), blue);
    EXPECT_TRUE(colorNear(bitmap.pixel(3, 3), blue));
}

TEST(CanvasStrokeTest, CapsDecideHowFarALineReachesBeyondItsEnds) {
    struct Case {
        LineCap cap;
        bool coversBeyondEnd;
    };
    for (const Case c : {Case{LineCap::butt, false}, Case{LineCap::round, true}, Case{LineCap::square, true}}) {
        SCOPED_TRACE(static_cast<int>(c.cap));
        Bitmap bitmap(100, 40);
        Canvas canvas(bitmap);
        Path line;
        line.moveTo({20, 20});
        line.lineTo({80, 20});
        canvas.stroke(line, red, {.lineWidth = 8, .cap = c.cap});
        EXPECT_TRUE(colorNear(bitmap.pixel(50, 17), red));
        EXPECT_TRUE(colorNear(bitmap.pixel(50, 25), Color::clear()));
        EXPECT_EQ(bitmap.pixel(81, 20).alpha > 0.9, c.coversBeyondEnd);
    }
}

TEST(CanvasImageTest, BitmapIsStretchedOverTheFrame) {
    auto source = std::make_shared<Bitmap>(2, 1);
    source->fill(red);
    Canvas sourceCanvas(*source);
    sourceCanvas.fill(Path::rect({1, 0, 1, 1}), blue);

    Bitmap bitmap(100, 100);
    Canvas canvas(bitmap);
    canvas.drawBitmap(*source, {0, 0, 100, 50}, 0.5);
    EXPECT_TRUE(colorNear(bitmap.pixel(10, 25), Color::rgb(1, 0, 0, 0.5)));
    EXPECT_TRUE(colorNear(bitmap.pixel(90, 25), Color::rgb(0, 0, 1, 0.5)));
    EXPECT_TRUE(colorNear(bitmap.pixel(50, 75), Color::clear()));
}

}  // namespace
}  // namespace graphics
