/*
 * Tests AppButton through its metrics, the view tree it builds and the pixels it renders. The
 * helpers put the button in a frame with the id "button" on a fixed backdrop and collect its Shape
 * nodes. They also move the button-local metric rectangles by the frame's origin so that they can
 * be compared with screen frames. The tests cover the layout of its parts and label, colours for
 * both styles, locale-dependent label text, taps, and sizes too small to hold a face.
 */
#include "views/app_button.hpp"

#include <gtest/gtest.h>

#include "screen_test_support.hpp"
#include "ui/testing.hpp"
#include "ui/ui.hpp"

namespace quimbel {
namespace {

using testing::colorNear;
using testing::LocaleScope;
using testing::pixelAt;
using ui::testing::rectNear;
using ui::testing::ViewTester;

// Known backdrop colour, so the shadow test can predict the darkened pixel under the rim.
const graphics::Color backdrop = graphics::Color::rgb255(230, 232, 240);

// The button in a frame of `size`, centred on a light backdrop.
ui::View buttonScreen(AppButton button, ui::Size size) {
    return ui::ZStack({ui::Color(backdrop).ignoresSafeArea(), ui::View(std::move(button)).frame(size.width, size.height).id("button")});
}

// The button's shapes in drawing order: rim, edge, face, shade.
std::vector<ui::ViewNode> shapesOf(const ViewTester& tester) {
    return tester.findID("button").findAll([](const ui::ViewNode& node) { return node.kind() == "Shape"; });
}

// AppButtonMetrics are relative to the button's own origin; this shifts them into screen
// coordinates.
ui::Rect movedBy(const ui::Rect& rect, ui::Point origin) { return rect.offsetBy(origin.x, origin.y); }

TEST(AppButton, PartsLieWhereTheOfferedSpacePutsThem) {
    // For 113 × 46 the rim grows 2.5 on every side (118 × 51), the edge sits 2.5 in, and the face
    // is 5 shorter (41). The corner radius is half the face height (20.5) and the padding half the
    // radius (10.25).
    const auto metrics = AppButtonMetrics::forSize({113, 46});
    EXPECT_TRUE(rectNear(metrics.rim, {0, 0, 118, 51}));
    EXPECT_TRUE(rectNear(metrics.edge, {2.5, 2.5, 113, 46}));
    EXPECT_TRUE(rectNear(metrics.face, {2.5, 2.5, 113, 41}));
    EXPECT_DOUBLE_EQ(metrics.cornerRadius, 20.5);
    EXPECT_DOUBLE_EQ(metrics.labelPadding, 10.25);

    LocaleScope locale("en_US.UTF-8");
    ViewTester tester(buttonScreen(AppButton{AppButtonStyle::primary, "OK", [] {}}, {113, 46}));
    // Origin of the button's frame on the screen, the point the metrics are measured from.
    const ui::Point origin = tester.findID("button").frame().origin;
    const auto shapes = shapesOf(tester);
    ASSERT_EQ(shapes.size(), 4u);
    EXPECT_TRUE(rectNear(shapes[0].frame(), movedBy(metrics.rim, origin))) << "rim";
    EXPECT_TRUE(rectNear(shapes[1].frame(), movedBy(metrics.edge, origin))) << "edge";
    EXPECT_TRUE(rectNear(shapes[2].frame(), movedBy(metrics.face, origin))) << "face";
    // The shade has the same frame as the face; only its colour and opacity differ.
    EXPECT_TRUE(rectNear(shapes[3].frame(), movedBy(metrics.face, origin))) << "shade";

    // The label is centred on the body (edge included), in white "Airfool" 18 spaced by 2.
    const auto label = tester.findID("button").findKind("Text");
    ASSERT_TRUE(label);
    EXPECT_EQ(label.text(), "OK");
    const auto style = label.textStyle();
    EXPECT_EQ(style.font, graphics::Font::custom("Airfool", 18));
    EXPECT_DOUBLE_EQ(style.tracking, 2);
    EXPECT_TRUE(colorNear(style.color, graphics::Color::white()));
    EXPECT_DOUBLE_EQ(style.minimumScaleFactor, 0.6);
    // Centred on the edge rectangle, not the face: 2.5 + 46 / 2 vertically, so the 5-point band
    // below the face counts.
    EXPECT_NEAR(label.frame().midX(), origin.x + 2.5 + 113 / 2.0, 0.01);
    EXPECT_NEAR(label.frame().midY(), origin.y + 2.5 + 46 / 2.0, 0.01);
}

TEST(AppButton, BothStylesDrawRimEdgeFaceAndShadeInTheirColours) {
    LocaleScope locale("en_US.UTF-8");
    for (const auto style : {AppButtonStyle::primary, AppButtonStyle::secondary}) {
        const std::string name = style == AppButtonStyle::primary ? "primary" : "secondary";
        SCOPED_TRACE(name);
        ViewTester tester(buttonScreen(AppButton{style, "Let's talk to the cat right now", [] {}}, {113, 46}));
        // Rendered at 2× so half-point probe offsets land on distinct pixels; pixelAt scales
        // points by the same factor.
        const double scale = 2;
        const auto bitmap = tester.render(scale);
        bitmap.writePNG(testing::screensOutput() / ("app_button_" + name + "_long_label.png"));

        // Edge in screen coordinates: the frame is 113 × 46, the edge's size, so offsetting by the
        // 2.5 inset gives it exactly.
        const ui::Rect edge = tester.findID("button").frame().offsetBy(2.5, 2.5);
        // Vertical middle of the 41-high face, above the edge band.
        const double faceMiddle = edge.minY() + 41 / 2.0;
        // The rim shows at the right of the edge, its hard shadow below it.
        EXPECT_TRUE(colorNear(pixelAt(bitmap, {edge.maxX() + 1.5, edge.midY()}, scale), graphics::Color::white()));
        // The rim ends 2.5 below the edge, so 3.5 below probes 1 point past the rim, where the
        // shadow darkens the backdrop to 85%.
        const auto shadowed = pixelAt(bitmap, {edge.midX(), edge.maxY() + 3.5}, scale);
        EXPECT_TRUE(colorNear(shadowed, graphics::Color::rgb(backdrop.red * 0.85, backdrop.green * 0.85, backdrop.blue * 0.85)));
        // The face on the right, the half-transparent shade over it on the left, the edge band below.
        EXPECT_TRUE(colorNear(pixelAt(bitmap, {edge.maxX() - 5, faceMiddle}, scale), faceColor(style)));
        const auto face = faceColor(style);
        const auto shade = shadeColor(style);
        // The shade drawn at half opacity over the face blends to the mean of the two colours.
        const auto shadedFace = graphics::Color::rgb((face.red + shade.red) / 2, (face.green + shade.green) / 2,
                                                     (face.blue + shade.blue) / 2);
        EXPECT_TRUE(colorNear(pixelAt(bitmap, {edge.minX() + 5, faceMiddle}, scale), shadedFace));
        // The face stops 41 below the edge's top and the edge at 46, so 2.5 above the bottom is
        // the middle of that band.
        EXPECT_TRUE(colorNear(pixelAt(bitmap, {edge.midX(), edge.maxY() - 2.5}, scale), edgeColor(style)));
    }
}

TEST(AppButton, LabelFollowsTheTitleRuleAndShrinksBeforeItIsCut) {
    struct Case {
        const char* locale;
        std::string text;
        std::string shown;
        bool cut;
    };
    // Only Russian keeps Ё; French folds it to Е and à to a, and the long French label still fails
    // to fit at minimum scale.
    const Case cases[] = {
        {"ru_RU.UTF-8", "Ёжик", "Ёжик", false},
        {"fr_FR.UTF-8", "Ёжик", "Ежик", false},
        {"fr_FR.UTF-8", "Continuer à parler avec le chat", "Continuer a parler avec le chat", true},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(std::string(item.locale) + ": " + item.text);
        LocaleScope locale(item.locale);
        ViewTester tester(buttonScreen(AppButton{AppButtonStyle::secondary, item.text, [] {}}, {113, 46}));
        const auto label = tester.findID("button").findKind("Text");
        ASSERT_TRUE(label);
        EXPECT_EQ(label.text(), item.shown);
        const auto layout = testing::layoutOf(label);
        EXPECT_EQ(layout.lineCount(), 1);
        // Available width is the 113-point body less 10.25 padding on each side: 92.5.
        EXPECT_LE(label.frame().width(), 113 - 2 * 10.25 + 0.01);
        EXPECT_EQ(layout.isTruncated(), item.cut);
        if (item.cut) {
            EXPECT_NEAR(layout.scaleFactor(), 0.6, 0.01) << "shrinks all the way before it is cut";
        }
    }
}

TEST(AppButton, EachTapRunsTheActionOnce) {
    int taps = 0;
    ViewTester tester(buttonScreen(AppButton{AppButtonStyle::primary, "OK", [&taps] { ++taps; }}, {113, 46}));
    const auto button = tester.findID("button");
    tester.tap(button);
    EXPECT_EQ(taps, 1);
    tester.tap(button);
    EXPECT_EQ(taps, 2);
    // A point 120 below the button's centre, outside every part of it, including the rim.
    tester.tap(button.frame().offsetBy(0, 120).center());
    EXPECT_EQ(taps, 2) << "a tap beside the button";
}

TEST(AppButton, HeightsOfFiveOrLessAreClampedNeverNegative) {
    // Heights at or below 5 leave no face, plus zero and negative sizes, which must not produce
    // negative rectangles.
    const ui::Size sizes[] = {{113, 5}, {113, 3}, {113, 0}, {0, 0}, {-20, -10}};
    for (const auto size : sizes) {
        SCOPED_TRACE(::testing::PrintToString(size));
        const auto metrics = AppButtonMetrics::forSize(size);
        EXPECT_DOUBLE_EQ(metrics.face.height(), 0);
        EXPECT_DOUBLE_EQ(metrics.cornerRadius, 0);
        EXPECT_DOUBLE_EQ(metrics.labelPadding, 0);
        EXPECT_GE(metrics.edge.width(), 0);
        EXPECT_GE(metrics.edge.height(), 0);

        ViewTester tester(buttonScreen(AppButton{AppButtonStyle::primary, "OK", [] {}}, size));
        for (const auto& shape : shapesOf(tester)) {
            EXPECT_GE(shape.frame().width(), 0);
            EXPECT_GE(shape.frame().height(), 0);
        }
        // The bitmap is discarded; rendering these degenerate sizes only has to complete.
        tester.render(2);
    }
}

}  // namespace
}  // namespace quimbel
