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
