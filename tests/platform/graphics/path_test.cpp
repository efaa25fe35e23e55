#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "graphics/path.hpp"
#include "graphics_test_support.hpp"

namespace graphics {
namespace {

constexpr double pi = std::numbers::pi;

double degrees(double value) { return value * pi / 180; }

TEST(RoundedRectTest, ContinuousCornersDifferFromCircularOnesOnlyNearTheCorners) {
    const Rect rect{0, 0, 400, 400};
    const Path continuous = Path::roundedRect(rect, 100, CornerStyle::continuous);
    const Path circular = Path::roundedRect(rect, 100, CornerStyle::circular);

    struct Case {
        Point point;
        bool inContinuous;
        bool inCircular;
    };
    const Case cases[] = {
        // The continuous corner leaves the edge further from the corner and curves in more
        // gently, so just inside the edge near the corner it is already outside.
        {{100.5, 0.5}, false, true},
        {{90.5, 1.2}, false, true},
        {{0.5, 100.5}, false, true},
        {{399.5, 299.5}, false, true},
        // Both keep the same circle in the middle of the corner.
        {{30, 30}, true, true},
        {{28, 28}, false, false},
        // Away from the corners the outlines are the same straight edges.
        {{200, 0.1}, true, true},
        {{200, -0.1}, false, false},
        {{399.9, 200}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.point));
        EXPECT_EQ(continuous.contains(c.point), c.inContinuous);
        EXPECT_EQ(circular.contains(c.point), c.inCircular);
    }
    // Neither corner bulges out of the rectangle.
    EXPECT_EQ(continuous.boundingRect(), rect);
    EXPECT_EQ(circular.boundingRect(), rect);
}

TEST(RoundedRectTest, RadiusIsLimitedToHalfTheShorterSide) {
    // A pill: with a radius larger than the height allows, the ends are half circles.
    const Path pill = Path::roundedRect({0, 0, 200, 40}, 500, CornerStyle::circular);
    EXPECT_TRUE(pill.contains({1, 20}));
    EXPECT_FALSE(pill.contains({3, 3}));
    EXPECT_EQ(pill.boundingRect(), (Rect{0, 0, 200, 40}));
    const Path continuousPill = Path::roundedRect({0, 0, 200, 40}, 500, CornerStyle::continuous);
    EXPECT_EQ(continuousPill.boundingRect(), (Rect{0, 0, 200, 40}));
    EXPECT_TRUE(continuousPill.contains({100, 20}));
}

// Arcs as the progress ring and the button shade draw them: angles from the x axis towards
// y, which points down.
TEST(PathArcTest, RunsTheRequestedWayFromStartToEnd) {
    struct Case {
        const char* name;
        double start;
        double end;
        ArcDirection direction;
        Point expectedEnd;
        Rect expectedBounds;
    };
    const Point c{100, 100};
    const double r = 50;
    const Case cases[] = {
        {"quarter from the top, clockwise", -90, 0, ArcDirection::increasingAngle, {150, 100}, {100, 50, 50, 50}},
        {"half from the top, clockwise", -90, 90, ArcDirection::increasingAngle, {100, 150}, {100, 50, 50, 100}},
        {"three quarters", -90, 180, ArcDirection::increasingAngle, {50, 100}, {50, 50, 100, 100}},
        {"270 to 90 decreasing bulges left", 270, 90, ArcDirection::decreasingAngle, {100, 150}, {50, 50, 50, 100}},
        {"270 to 90 increasing bulges right", 270, 90, ArcDirection::increasingAngle, {100, 150}, {100, 50, 50, 100}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Path path;
        path.addArc(c, r, degrees(k.start), degrees(k.end), k.direction);
        ASSERT_TRUE(path.currentPoint().has_value());
        EXPECT_NEAR(path.currentPoint()->x, k.expectedEnd.x, 1e-9);
        EXPECT_NEAR(path.currentPoint()->y, k.expectedEnd.y, 1e-9);
        const Rect bounds = path.boundingRect();
        EXPECT_NEAR(bounds.minX(), k.expectedBounds.minX(), 1e-6);
        EXPECT_NEAR(bounds.minY(), k.expectedBounds.minY(), 1e-6);
        EXPECT_NEAR(bounds.maxX(), k.expectedBounds.maxX(), 1e-6);
        EXPECT_NEAR(bounds.maxY(), k.expectedBounds.maxY(), 1e-6);
    }
}

TEST(PathArcTest, StaysOnTheCircleAndJoinsTheCurrentPointWithALine) {
    Path path;
    path.moveTo({0, 0});
    path.addArc({100, 100}, 50, degrees(-90), degrees(269.64), ArcDirection::increasingAngle);
    ASSERT_GE(path.elements().size(), 3u);
    EXPECT_EQ(path.elements()[1].kind, Path::Element::Kind::line);
    EXPECT_EQ(path.elements()[1].points[0], (Point{100, 50}));
    // Every curve's middle lies on the circle (the approximation stays within a hair).
    Point from = path.elements()[1].points[0];
    for (std::size_t i = 2; i < path.elements().size(); ++i) {
        const auto& [c1, c2, end] = path.elements()[i].points;
        const Point middle = (from + end) * 0.125 + (c1 + c2) * 0.375;
        EXPECT_NEAR(std::hypot(middle.x - 100, middle.y - 100), 50, 0.01);
        from = end;
    }
}

TEST(PathTest, TransformMovesEveryPoint) {
    const Path ellipse = Path::ellipse({0, 0, 40, 20});
    const Rect moved = ellipse.transformed(AffineTransform::translation(10, 5).scaledBy(2, 2)).boundingRect();
    EXPECT_NEAR(moved.minX(), 10, 1e-9);
    EXPECT_NEAR(moved.minY(), 5, 1e-9);
    EXPECT_NEAR(moved.width(), 80, 1e-9);
    EXPECT_NEAR(moved.height(), 40, 1e-9);
}

}  // namespace
}  // namespace graphics
