/*
 * Checks AffineTransform against hand-worked numbers and against cairo's matrix functions. It
 * covers building a transform with builders, composition order, inversion and the bounding box of
 * a transformed rectangle.
 */
#include <cairo.h>
#include <gtest/gtest.h>

#include <numbers>

#include "graphics/geometry.hpp"
#include "graphics_test_support.hpp"

namespace graphics {
namespace {

// The movie composer's square crop of a 1920 × 1080 picture: a quarter turn, then a move of
// (−side / 2, −height) in the turned coordinates.
TEST(AffineTransformTest, QuarterTurnWithTranslationMapsPointsLikeCairo) {
    const double height = 1080, side = 1080;
    // The translation added last acts first. A point p goes to (p.x − 540, p.y − 1080), and the
    // quarter turn (x, y) → (−y, x) then gives (1080 − p.y, p.x − 540).
    const AffineTransform crop = AffineTransform::identity().rotatedBy(std::numbers::pi / 2).translatedBy(-side / 2, -height);

    // For a 90° turn, a = cos, b = sin, c = −sin and d = cos. The move then gives tx = 1080 and ty
    // = −540.
    EXPECT_NEAR(crop.a, 0, 1e-12);
    EXPECT_NEAR(crop.b, 1, 1e-12);
    EXPECT_NEAR(crop.c, -1, 1e-12);
    EXPECT_NEAR(crop.d, 0, 1e-12);
    EXPECT_NEAR(crop.tx, height, 1e-9);
    EXPECT_NEAR(crop.ty, -side / 2, 1e-9);

    cairo_matrix_t reference;
    cairo_matrix_init_identity(&reference);
    cairo_matrix_rotate(&reference, std::numbers::pi / 2);
    // cairo_matrix_translate also makes the new step act before the existing matrix, so the
    // reference is built in the same order.
    cairo_matrix_translate(&reference, -side / 2, -height);

    const Point sources[] = {{0, 0}, {540, 0}, {1620, 1079}, {1919, 540}, {960.5, 12.25}};
    for (const Point source : sources) {
        SCOPED_TRACE(::testing::PrintToString(source));
        const Point mapped = crop.apply(source);
        EXPECT_NEAR(mapped.x, height - source.y, 1e-9);
        EXPECT_NEAR(mapped.y, source.x - side / 2, 1e-9);
        double x = source.x, y = source.y;
        cairo_matrix_transform_point(&reference, &x, &y);
        EXPECT_NEAR(mapped.x, x, 1e-9);
        EXPECT_NEAR(mapped.y, y, 1e-9);
    }
    // The visible columns 540 to 1620 land on the picture's 0 to 1080.
    EXPECT_NEAR(crop.apply(Point{540, 0}).y, 0, 1e-9);
    EXPECT_NEAR(crop.apply(Point{1620, 0}).y, 1080, 1e-9);
}

TEST(AffineTransformTest, ConcatenationAppliesTheFirstTransformFirst) {
    const AffineTransform scale = AffineTransform::scale(2, 3);
    const AffineTransform move = AffineTransform::translation(10, 20);
    const Point p{1, 1};
    // Scale first: (1, 1) becomes (2, 3), then the move gives (12, 23). Move first: (11, 21)
    // scaled gives (22, 63).
    EXPECT_EQ(scale.concatenating(move).apply(p), (Point{12, 23}));
    EXPECT_EQ(move.concatenating(scale).apply(p), (Point{22, 63}));
    // A step added with a builder acts before the transform it is added to.
    EXPECT_EQ(move.scaledBy(2, 3).apply(p), (Point{12, 23}));
}

TEST(AffineTransformTest, InversionUndoesAndRefusesSingularTransforms) {
    const AffineTransform t = AffineTransform::rotation(0.7).scaledBy(2, 0.5).translatedBy(30, -4);
    const std::optional<AffineTransform> inverse = t.inverted();
    ASSERT_TRUE(inverse.has_value());
    const Point back = inverse->apply(t.apply(Point{17, -9}));
    EXPECT_NEAR(back.x, 17, 1e-9);
    EXPECT_NEAR(back.y, -9, 1e-9);

    // A zero x scale has determinant 0, so inverted answers nullopt.
    EXPECT_FALSE(AffineTransform::scale(0, 1).inverted().has_value());
}

TEST(AffineTransformTest, TransformedRectIsTheBoxOfItsCorners) {
    // A quarter turn sends (100, 0) to (0, 100) and (0, 20) to (−20, 0), so the box spans x −20 to
    // 0 and y 0 to 100.
    const Rect turned = AffineTransform::rotation(std::numbers::pi / 2).apply(Rect{0, 0, 100, 20});
    EXPECT_NEAR(turned.minX(), -20, 1e-9);
    EXPECT_NEAR(turned.minY(), 0, 1e-9);
    EXPECT_NEAR(turned.width(), 20, 1e-9);
    EXPECT_NEAR(turned.height(), 100, 1e-9);
}

}  // namespace
}  // namespace graphics
