/*
 * Tests Layer trees, their keyframe animations, and how LayerRenderer draws them into a Bitmap
 * through a Canvas. Animations are read back both as values through presentation(time) and as
 * pixels through the render helper, so each timing case is checked both ways. Other tests cover
 * sublayer reparenting and cycle rejection, clipping, flipped geometry against the renderer's
 * origin, group opacity, transforms about the centre, and a TextLayer sized by boundingRect.
 */
#include <gtest/gtest.h>

#include <numbers>

#include "graphics/canvas.hpp"
#include "graphics/layer.hpp"
#include "graphics/renderer.hpp"
#include "graphics_test_support.hpp"

namespace graphics {
namespace {

using testing::colorNear;

const Color red = Color::rgb(1, 0, 0);
const Color blue = Color::rgb(0, 0, 1);

// Shared because addSublayer takes shared pointers; the frame is in the parent's coordinates.
std::shared_ptr<Layer> coloredLayer(const Rect& frame, Color color) {
    auto layer = std::make_shared<Layer>();
    layer->setFrame(frame);
    layer->setBackgroundColor(color);
    return layer;
}

// Renders the tree at `time` into a fresh bitmap of `size` pixels; the origin decides whether y
// runs down from the top or up from the bottom of the picture.
Bitmap render(const Layer& root, Size size, double time, GeometryOrigin origin = GeometryOrigin::topLeft) {
    Bitmap bitmap(static_cast<int>(size.width), static_cast<int>(size.height));
    Canvas canvas(bitmap);
    LayerRenderer(size, origin).render(root, canvas, time);
    return bitmap;
}

// A subtitle's visibility: shown from its begin until 99 % of its slot, hidden from then on.
KeyframeAnimation subtitleVisibility(double begin, double duration) {
    KeyframeAnimation animation;
    animation.keyPath = "opacity";
    animation.values = {1.0, 0.0};
    // Two values with three key times in discrete mode: value 1 holds over [0, 0.99) of the
    // duration and 0 after that, e.g. begin 2 and duration 8 switch at 2 + 0.99 × 8 = 9.92 s.
    animation.keyTimes = {0, 0.99, 1};
    animation.calculationMode = CalculationMode::discrete;
    animation.beginTime = begin;
    animation.duration = duration;
    // A forwards fill together with isRemovedOnCompletion false keeps the last value, 0, after the
    // end instead of falling back to the layer's opacity.
    animation.fillMode = FillMode::forwards;
    animation.isRemovedOnCompletion = false;
    return animation;
}

TEST(KeyframeAnimationTest, DiscreteVisibilityEndsAtNinetyNinePercent) {
    // One frame at 30 frames per second, used to probe just either side of the switch.
    const double frame = 1.0 / 30;
    auto layer = coloredLayer({0, 0, 10, 10}, red);
    // The animation has no backwards fill, so this opacity is what shows before it begins.
    layer->setOpacity(0);
    layer->addAnimation(subtitleVisibility(2.0, 8.0));

    struct Case {
        double time;
        double opacity;
    };
    const Case cases[] = {
        {0, 0},                 // before the begin, the layer's own opacity
        {1.99, 0},
        {2.0, 1},
        {5, 1},
        {9.92 - frame, 1},      // 99 % of the duration minus a frame
        {9.92, 0},              // 99 %
        {9.92 + frame, 0},
        {10, 0},                // the end: filled forwards with the last value
        {60, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        EXPECT_EQ(layer->presentation(c.time).opacity, c.opacity);
        // The rendered centre pixel must agree with presentation(): opaque red when the opacity is
        // 1, nothing drawn when it is 0.
        EXPECT_EQ(render(*layer, {10, 10}, c.time).pixel(5, 5).alpha > 0.5, c.opacity == 1);
    }
}

// With values 0.75 then 0.25 over 5 to 15 s, t = 0 shows the first value only with a backwards
// fill. t = 20 shows the last value only with a forwards fill on an animation kept after
// completion. Otherwise the layer's default opacity, 1, shows.
TEST(KeyframeAnimationTest, FillAndRemovalDecideWhatShowsOutsideTheAnimation) {
    struct Case {
        const char* name;
        FillMode fill;
        bool removed;
        double before;  // opacity at t = 0, before the begin
        double after;   // opacity at t = 20, after the end
    };
    const Case cases[] = {
        {"kept and filled forwards", FillMode::forwards, false, 1, 0.25},
        {"filled forwards but removed", FillMode::forwards, true, 1, 1},
        {"kept without fill", FillMode::removed, false, 1, 1},
        {"filled backwards", FillMode::backwards, false, 0.75, 1},
        {"filled both ways and kept", FillMode::both, false, 0.75, 0.25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Layer layer;
        KeyframeAnimation animation;
        animation.keyPath = "opacity";
        animation.values = {0.75, 0.25};
        animation.beginTime = 5;
        animation.duration = 10;
        animation.fillMode = c.fill;
        animation.isRemovedOnCompletion = c.removed;
        layer.addAnimation(animation);
        EXPECT_DOUBLE_EQ(layer.presentation(0).opacity, c.before);
        EXPECT_DOUBLE_EQ(layer.presentation(20).opacity, c.after);
    }
}

TEST(KeyframeAnimationTest, LinearModeInterpolatesBetweenKeyTimes) {
    KeyframeAnimation animation;
    animation.keyPath = "position";
    animation.values = {Point{0, 0}, Point{100, 0}, Point{100, 50}};
    animation.keyTimes = {0, 0.25, 1};
    animation.duration = 4;

    struct Case {
        double time;
        Point expected;
    };
    // Duration 4 scales the key times to 0, 1 and 4 s: t = 0.5 is halfway to the second key, so x
    // is 50; t = 2.5 is (2.5 − 1) / 3 = 0.5 of the last segment, so y is 25.
    for (const Case c : {Case{0, {0, 0}}, Case{0.5, {50, 0}}, Case{1, {100, 0}}, Case{2.5, {100, 25}}}) {
        SCOPED_TRACE(c.time);
        const auto value = animation.valueAt(c.time);
        ASSERT_TRUE(value.has_value());
        EXPECT_NEAR(std::get<Point>(*value).x, c.expected.x, 1e-9);
        EXPECT_NEAR(std::get<Point>(*value).y, c.expected.y, 1e-9);
    }

    // Key times that do not match the values are ignored: the values are spread evenly.
    animation.keyTimes = {0, 1};
    // Three evenly spread values put the keys at 0, 0.5 and 1, that is 0, 2 and 4 s, so t = 1 is
    // halfway along the first segment.
    EXPECT_NEAR(std::get<Point>(*animation.valueAt(1)).x, 50, 1e-9);
    // Without a positive duration the animation does nothing, so the layer's value holds.
    animation.duration = 0;
    EXPECT_FALSE(animation.valueAt(0).has_value());
}

// Both are refused at addAnimation, one for an unknown key path and one for a value type the key
// path does not take, and neither is kept.
TEST(LayerTest, RejectsPropertiesItCannotAnimate) {
    Layer layer;
    KeyframeAnimation unknown;
    unknown.keyPath = "cornerRadius";
    unknown.values = {1.0};
    EXPECT_THROW(layer.addAnimation(unknown), std::invalid_argument);
    KeyframeAnimation wrongType;
    wrongType.keyPath = "opacity";
    wrongType.values = {Point{1, 1}};
    EXPECT_THROW(layer.addAnimation(wrongType), std::invalid_argument);
    EXPECT_TRUE(layer.animations().empty());
}

TEST(LayerTest, SublayersMoveBetweenParentsAndCannotFormCycles) {
    auto parent = std::make_shared<Layer>();
    auto other = std::make_shared<Layer>();
    auto child = std::make_shared<Layer>();
    parent->addSublayer(child);
    // Adding the child to a new parent removes it from the old one, so it sits in only one
    // sublayer list.
    other->addSublayer(child);
    EXPECT_TRUE(parent->sublayers().empty());
    EXPECT_EQ(child->superlayer(), other.get());
    // `other` is child's superlayer, so adding it under child would make a loop; adding a layer to
    // itself is refused the same way.
    EXPECT_THROW(child->addSublayer(other), std::invalid_argument);
    EXPECT_THROW(child->addSublayer(child), std::invalid_argument);

    // After child.reset() the only owner left is other's sublayer list, so removing the child from
    // it must free it.
    std::weak_ptr<Layer> watched = child;
    child.reset();
    other->sublayers().front()->removeFromSuperlayer();
    EXPECT_TRUE(watched.expired());
}

// Child frames are in parent coordinates: the parent covers 50 to 150 and the red child 100 to
// 200. So (60, 60) is parent only, (120, 120) is both, and (170, 170) is child outside the parent,
// which shows only when the parent does not mask.
TEST(LayerRendererTest, ClipsSublayersToAParentThatMasksToItsBounds) {
    for (const bool masks : {true, false}) {
        SCOPED_TRACE(masks);
        auto parent = coloredLayer({50, 50, 100, 100}, blue);
        parent->setMasksToBounds(masks);
        parent->addSublayer(coloredLayer({50, 50, 100, 100}, red));
        const Bitmap bitmap = render(*parent, {200, 200}, 0);
        EXPECT_TRUE(colorNear(bitmap.pixel(60, 60), blue));
        EXPECT_TRUE(colorNear(bitmap.pixel(120, 120), red));
        EXPECT_TRUE(colorNear(bitmap.pixel(170, 170), masks ? Color::clear() : red));
    }
}

TEST(LayerRendererTest, FlippedGeometryPutsYZeroAtTheTopOfABottomLeftPicture) {
    // A red top half and a blue bottom half, to see which way up the contents come out.
    auto picture = std::make_shared<Bitmap>(10, 10);
    picture->fill(blue);
    // In a top-left bitmap, y 0 to 5 is the top half of the picture.
    Canvas(*picture).fill(Path::rect({0, 0, 10, 5}), red);

    struct Case {
        GeometryOrigin origin;
        bool flipped;
        bool childAtTop;
    };
    // The child at y 0 lands at the top when origin and flip cancel out (bottom-left flipped, or
    // top-left unflipped), and at the bottom, y 60 to 100, otherwise.
    const Case cases[] = {
        {GeometryOrigin::bottomLeft, true, true},
        {GeometryOrigin::bottomLeft, false, false},
        {GeometryOrigin::topLeft, false, true},
        {GeometryOrigin::topLeft, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "bottom-left " << (c.origin == GeometryOrigin::bottomLeft)
                                          << ", flipped " << c.flipped);
        auto overlay = std::make_shared<Layer>();
        overlay->setFrame({0, 0, 100, 100});
        overlay->setGeometryFlipped(c.flipped);
        auto child = std::make_shared<Layer>();
        child->setFrame({0, 0, 40, 40});
        child->setContents(Image(picture));
        overlay->addSublayer(child);

        const Bitmap bitmap = render(*overlay, {100, 100}, 0, c.origin);
        const int top = c.childAtTop ? 0 : 60;
        // Whichever way the space runs, the picture is upright: red above blue.
        EXPECT_TRUE(colorNear(bitmap.pixel(20, top + 5), red));
        EXPECT_TRUE(colorNear(bitmap.pixel(20, top + 35), blue));
        // The overlay has no background, so the part of the picture the child does not cover stays
        // clear.
        EXPECT_TRUE(colorNear(bitmap.pixel(20, c.childAtTop ? 80 : 20), Color::clear()));
    }
}

TEST(LayerRendererTest, OpacityAppliesToALayerAndItsSublayersAsOneGroup) {
    auto parent = coloredLayer({0, 0, 100, 100}, red);
    parent->setOpacity(0.5);
    parent->addSublayer(coloredLayer({25, 25, 50, 50}, blue));
    const Bitmap bitmap = render(*parent, {100, 100}, 0);
    // Parent and child are composited first and then faded together, so the middle is blue at half
    // alpha with no red showing through it, as red would if each layer were faded alone.
    EXPECT_TRUE(colorNear(bitmap.pixel(10, 10), Color::rgb(1, 0, 0, 0.5)));
    EXPECT_TRUE(colorNear(bitmap.pixel(50, 50), Color::rgb(0, 0, 1, 0.5)));
}

TEST(LayerRendererTest, TransformTurnsALayerAboutItsCentre) {
    auto layer = coloredLayer({50, 90, 100, 20}, red);
    layer->setTransform(AffineTransform::rotation(std::numbers::pi / 2));
    const Bitmap bitmap = render(*layer, {200, 200}, 0);
    // The frame's centre is (100, 100); a quarter turn about it swaps the 100 × 20 extent to 20 ×
    // 100 around the same centre, giving 90, 50, 20, 100.
    EXPECT_EQ(testing::inkBounds(bitmap), (Rect{90, 50, 20, 100}));
}

TEST(LayerRendererTest, TextLayerOfTheMeasuredSizeShowsTheTextOnTheSameLines) {
    TextStyle style;
    style.font = Font::system(72);
    const std::string text = "Hello, kitty";
    // The size the text needs in a 1000 × 1000 box, which leaves room to spare.
    const Rect measured = boundingRect(text, style, {1000, 1000});

    auto textLayer = std::make_shared<TextLayer>();
    textLayer->setString(text);
    textLayer->setFont(style.font);
    textLayer->setWrapped(true);
    textLayer->setAlignment(TextAlignment::center);
    textLayer->setFrame({20, 30, measured.width(), measured.height()});
    // Lays out and draws the string into the layer before the render reads it.
    textLayer->display();

    Bitmap bitmap(1100, 400);
    Canvas canvas(bitmap);
    LayerRenderer({1100, 400}, GeometryOrigin::topLeft).render(*textLayer, canvas, 0);
    const Rect ink = testing::inkBounds(bitmap, 0.3);
    EXPECT_GE(ink.minX(), 20);
    // Allows one pixel of ink past the measured right edge.
    EXPECT_LE(ink.maxX(), 20 + measured.width() + 1);
    EXPECT_GE(ink.minY(), 30);
    EXPECT_LE(ink.maxY(), 30 + measured.height());
    // Still one line across the whole width: laid out in exactly its measured width, the text
    // does not wrap onto a second line (which the bounds would hide).
    EXPECT_GT(ink.width(), measured.width() * 0.9);
}

}  // namespace
}  // namespace graphics
