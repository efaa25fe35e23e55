// Draws the sheets a person looks at to judge the drawing: shapes, paints and shadows, text in
// the app's fonts, a movie overlay's layer tree at three times and Lottie frames. They are
// written under the build folder, test-output/graphics/. Each sheet, as read back from its file,
// must show a few colours at places where a renderer that draws a shape wrongly, in the wrong
// place or colour, or not at all, would show others.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <span>
#include <string>
#include <vector>

#include "graphics/canvas.hpp"
#include "graphics/image.hpp"
#include "graphics/layer.hpp"
#include "graphics/lottie.hpp"
#include "graphics/renderer.hpp"
#include "graphics/text.hpp"
#include "graphics_test_support.hpp"

namespace graphics {
namespace {

using testing::colorNear;
using testing::fixture;

// Fixed colours shared by the drawing code and the probes, so a probe looks for exactly what was
// drawn.
const Color purple = Color::rgb255(116, 44, 239);
const Color blueEdge = Color::rgb255(82, 96, 250);
const Color blueFace = Color::rgb255(100, 116, 253);
const Color blueShade = Color::rgb255(122, 136, 255);
const Color pink = Color::rgb255(254, 72, 114);
const Color sheetBackground = Color::rgb255(236, 236, 240);
// Pixels per point on every sheet; expectProbes multiplies probe areas by it to find their pixels.
const double sheetScale = 2;

// Draws a sheet on a light background at twice the resolution, writes it and reads it back.
Bitmap writeSheet(const std::string& name, Size size, const std::function<void(Canvas&)>& draw) {
    // E.g. the 640 × 300-point shapes sheet becomes a 1280 × 600 bitmap.
    Bitmap bitmap(static_cast<int>(size.width * sheetScale), static_cast<int>(size.height * sheetScale));
    bitmap.fill(sheetBackground);
    Canvas canvas(bitmap);
    // After this, the draw callback works in points, the same units the probes use.
    canvas.scale(sheetScale, sheetScale);
    draw(canvas);

    // The folder comes from a compile-time definition; create_directories leaves an existing
    // folder as it is.
    const std::filesystem::path folder(QUIMBEL_GRAPHICS_OUTPUT);
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / (name + ".png");
    bitmap.writePNG(file);
    // The probes run on the decoded file, not the in-memory bitmap, so they also check what
    // survived the PNG round trip.
    Bitmap written = Bitmap::readPNG(file);
    EXPECT_EQ(written.width(), bitmap.width());
    EXPECT_EQ(written.height(), bitmap.height());
    return written;
}

// A colour that must show somewhere in an area of a sheet (in its points), or nowhere in it.
struct Probe {
    std::string what;
    // In sheet points; expectProbes converts it to pixels.
    Rect area;
    Color color;
    // True means the colour must appear at least once in the area; false means no pixel there may
    // match it.
    bool shows = true;
};

// A probe of the one point `point`.
Probe at(std::string what, Point point, Color color) {
    // A half-point square centred on the point. At scale 2, (80, 90) spans x 159.5 to 160.5, which
    // covers pixels 159 and 160 after truncation and ceil, and likewise rows 179 and 180.
    return {std::move(what), {point.x - 0.25, point.y - 0.25, 0.5, 0.5}, color};
}
Probe somewhereIn(std::string what, Rect area, Color color) { return {std::move(what), area, color}; }
Probe nowhereIn(std::string what, Rect area, Color color) { return {std::move(what), area, color, false}; }

// Scans each probe's pixels row by row and stops at the first one near the colour; `seen` keeps
// the last pixel looked at, for the failure message.
void expectProbes(const Bitmap& sheet, std::span<const Probe> probes) {
    for (const Probe& probe : probes) {
        // Left and top are truncated and right and bottom rounded up, so partly covered pixels
        // count; all four are clamped to the sheet.
        const int left = std::max(0, static_cast<int>(probe.area.minX() * sheetScale));
        const int top = std::max(0, static_cast<int>(probe.area.minY() * sheetScale));
        const int right = std::min(sheet.width(), static_cast<int>(std::ceil(probe.area.maxX() * sheetScale)));
        const int bottom = std::min(sheet.height(), static_cast<int>(std::ceil(probe.area.maxY() * sheetScale)));
        bool found = false;
        Color seen = Color::clear();
        for (int y = top; y < bottom && !found; ++y) {
            for (int x = left; x < right && !found; ++x) {
                seen = sheet.pixel(x, y);
                found = colorNear(seen, probe.color);
            }
        }
        if (probe.shows) {
            EXPECT_TRUE(found) << probe.what << ": no " << ::testing::PrintToString(probe.color) << " in "
                               << probe.area << " (the last pixel there is " << ::testing::PrintToString(seen)
                               << ")";
        } else {
            EXPECT_FALSE(found) << probe.what << ": " << ::testing::PrintToString(probe.color) << " shows in "
                                << probe.area;
        }
    }
}

// A small grey caption laid out in a 190 × 40 box at `at`.
void label(Canvas& canvas, const std::string& text, Point at) {
    TextStyle style;
    style.font = Font::system(11);
    style.color = Color::rgb255(60, 60, 70);
    TextLayout(text, style, {190, 40}).draw(canvas, {at, {190, 40}});
}

// A left half disc of radius half the height joined to a slanted edge. For 200 × 60, mx = 100 and
// my = 30: from (70, 0) a line to (30, 0), round the left through (0, 30) to (30, 60), then to
// (130, 60) and back to (70, 0).
Path shadeShape(const Rect& r) {
    const double mx = r.midX(), my = r.height() / 2;
    Path path;
    path.moveTo({mx - my, r.minY()});
    // The arc's centre is (my, my), not offset by r's origin, so r is expected at (0, 0), as at
    // every call here; running from 270° down to 90° with y pointing down passes 180°, the
    // leftmost point.
    path.addArc({my, my}, my, 3 * std::numbers::pi / 2, std::numbers::pi / 2, ArcDirection::decreasingAngle);
    path.lineTo({mx + my, r.maxY()});
    path.close();
    return path;
}

// A raised pill button like the app's: rim with a hard shadow, edge, face, shade and label.
void drawButton(Canvas& canvas, Point origin, double w, double h, const std::string& title) {
    // Restores the caller's transform once the button is drawn.
    CanvasStateSaver saved(canvas);
    canvas.translate(origin.x, origin.y);
    // E.g. h = 46 gives radius 20.5, so the 41-point face has fully round ends.
    const double radius = (h - 5) / 2;
    // Blur 0 makes a hard shadow 2.63 points below the white rim, which is 5 points larger than
    // the button both ways.
    canvas.drawWithShadow({Color::black(0.15), 0, {0, 2.63}}, [&](Canvas& c) {
        c.fill(Path::roundedRect({0, 0, w + 5, h + 5}, radius), Color::white());
    });
    // Insets the button 2.5 points inside the rim on every side.
    canvas.translate(2.5, 2.5);
    canvas.fill(Path::roundedRect({0, 0, w, h}, radius), blueEdge);
    // The face is 5 points shorter than the edge, leaving a 5-point band of blueEdge along the
    // bottom.
    canvas.fill(Path::roundedRect({0, 0, w, h - 5}, radius), blueFace);
    // A half-opacity shade over the face: (122, 136, 255) over (100, 116, 253) gives about (111,
    // 126, 254), the colour probed on the button.
    canvas.fill(shadeShape({0, 0, w, h - 5}), blueShade.withOpacity(0.5));
    TextStyle style;
    style.font = Font::custom("Airfool", 18);
    style.color = Color::white();
    style.tracking = 2;
    style.wraps = false;
    style.minimumScaleFactor = 0.6;
    // For h = 46 the padding is 10.25, leaving the title 113 − 20.5 = 92.5 points; it never wraps
    // and may shrink to 0.6 of its size.
    const double padding = (h - 5) * 0.25;
    const TextLayout text(title, style, {w - 2 * padding, h - 5});
    // Centres the laid-out text in the padded width and in the face's height.
    text.draw(canvas, {padding + (w - 2 * padding - text.size().width) / 2, (h - 5 - text.size().height) / 2,
                       text.size().width, text.size().height});
}

TEST(TestSheet, Shapes) {
    const Bitmap sheet = writeSheet("shapes", {640, 300}, [](Canvas& canvas) {
        const Rect box{20, 30, 120, 120};
        canvas.fill(Path::roundedRect(box, 40, CornerStyle::circular), Color::rgb255(255, 190, 120));
        // The continuous outline over the circular fill shows where the two corner styles part.
        canvas.stroke(Path::roundedRect(box, 40, CornerStyle::continuous), purple, {.lineWidth = 1.5});
        label(canvas, "r 40: circular fill, continuous line", {20, 155});

        canvas.fill(Path::ellipse({170, 30, 160, 100}), pink);
        label(canvas, "ellipse 160 x 100", {170, 155});

        const double progress[] = {0.5, 25, 50, 75, 99.9};
        for (int i = 0; i < 5; ++i) {
            // Three rings per row, 90 points apart, rows 100 apart, each 60 across: the 25 % ring
            // centres on (480, 50) and the 75 % ring on (390, 150), where the probes look.
            const Rect ring{360.0 + (i % 3) * 90, 20.0 + (i / 3) * 100, 60, 60};
            Path arc;
            arc.addArc(ring.center(), ring.width() / 2, -std::numbers::pi / 2,
                       (progress[i] * 3.6 - 90) * std::numbers::pi / 180, ArcDirection::increasingAngle);
            canvas.stroke(arc, pink, {.lineWidth = 4, .cap = LineCap::round});
            label(canvas, std::to_string(progress[i]).substr(0, 4) + " %", {ring.minX(), ring.maxY() + 6});
        }

        // Keeps the translate to this shade sample; the saver is released when the callback
        // returns.
        CanvasStateSaver saved(canvas);
        canvas.translate(20, 200);
        canvas.fill(Path::rect({0, 0, 200, 60}), Color::rgb255(200, 200, 210));
        canvas.fill(shadeShape({0, 0, 200, 60}), blueShade);
        label(canvas, "button shade in 200 x 60", {0, 66});
    });
    // The outline probe at (20, 90) is on the straight left edge, where both corner styles agree.
    const Probe probes[] = {
        at("the rounded box's fill", {80, 90}, Color::rgb255(255, 190, 120)),
        at("the rounded box's outline", {20, 90}, purple),
        at("the ellipse", {250, 80}, pink),
        // The rings start at the top and run clockwise: a quarter reaches the upper right, not
        // the upper left; three quarters reach the lower left, not the upper left.
        at("a quarter ring, upper right", {480 + 30 * std::numbers::sqrt2 / 2, 50 - 30 * std::numbers::sqrt2 / 2}, pink),
        at("a quarter ring, upper left", {480 - 30 * std::numbers::sqrt2 / 2, 50 - 30 * std::numbers::sqrt2 / 2},
           sheetBackground),
        at("three quarters, lower left", {390 - 30 * std::numbers::sqrt2 / 2, 150 + 30 * std::numbers::sqrt2 / 2}, pink),
        at("three quarters, upper left", {390 - 30 * std::numbers::sqrt2 / 2, 150 - 30 * std::numbers::sqrt2 / 2},
           sheetBackground),
        at("the shade, left", {50, 230}, blueShade),
        at("beside the shade, right", {200, 230}, Color::rgb255(200, 200, 210)),
    };
    expectProbes(sheet, probes);
}

TEST(TestSheet, PaintsAndShadows) {
    const Bitmap sheet = writeSheet("paints-and-shadows", {640, 330}, [](Canvas& canvas) {
        // The first stop at 0.1 keeps the corner before it pink, which the probe at (22, 22)
        // relies on.
        canvas.fill(Path::rect({20, 20, 180, 120}),
                    LinearGradient{{{pink, 0.1}, {blueEdge, 1}}, UnitPoint::topLeading(), UnitPoint::bottomTrailing()});
        label(canvas, "linear, top-leading to bottom-trailing", {20, 145});

        // With no extent given, the corner (221, 21) lies beyond the gradient's ellipse and takes
        // the end colour.
        canvas.fill(Path::rect({220, 20, 180, 120}),
                    EllipticalGradient{{{Color::rgb255(252, 133, 135), 0}, {Color::rgb255(129, 88, 243), 1}}});
        label(canvas, "elliptical, radius 0 to 0.5", {220, 145});

        // No start or end is given; the probe expects the disc's middle at the mean of the two
        // stops, (239 + 182) / 2 ≈ 211 and (246 + 108) / 2 = 177.
        canvas.fill(Path::ellipse({440, 20, 120, 120}),
                    LinearGradient{{{Color::rgb255(239, 246, 255), 0}, {Color::rgb255(182, 108, 255), 1}}});
        label(canvas, "disc with a vertical gradient", {440, 145});

        // The card spans y 180 to 270 and its shadow 186 to 276, so y 273 shows only shadow: a
        // quarter black over the background gives 236 × 0.75 = 177 and 240 × 0.75 = 180.
        canvas.drawWithShadow({Color::black(0.25), 0, {0, 6}}, [](Canvas& c) {
            c.fill(Path::roundedRect({20, 180, 160, 90}, 27), Color::white());
        });
        label(canvas, "hard shadow: 0.25, offset (0, 6)", {20, 280});

        canvas.drawWithShadow({Color::black(0.25), 4, {0, 4}}, [](Canvas& c) {
            c.fill(Path::ellipse({220, 170, 110, 110}), Color::white());
        });
        label(canvas, "blurred: 0.25, radius 4, offset (0, 4)", {220, 285});

        // Inset to (402.5, 192.5); the probe at (459, 236) is 43.5 points down, inside the 5-point
        // edge below the 41-point face.
        drawButton(canvas, {400, 190}, 113, 46, "OK");
        // A title too wide for 92.5 points, expected to shrink or be cut but stay on the button.
        drawButton(canvas, {400, 250}, 113, 46, "A TITLE TOO LONG");
        label(canvas, "buttons 113 x 46", {530, 215});
    });
    const Probe probes[] = {
        at("the linear gradient's start", {22, 22}, pink),
        at("the linear gradient's end", {199, 139}, blueEdge),
        at("the elliptical gradient's centre", {310, 80}, Color::rgb255(252, 133, 135)),
        at("the elliptical gradient's corner", {221, 21}, Color::rgb255(129, 88, 243)),
        at("the disc's middle, between its colours", {500, 80}, Color::rgb255(211, 177, 255)),
        at("beside the disc", {442, 22}, sheetBackground),
        at("the card over the hard shadow", {100, 225}, Color::white()),
        // The background darkened by a quarter, just under the card.
        at("the hard shadow", {100, 273}, Color::rgb255(177, 177, 180)),
        at("a button's face", {500, 200}, blueFace),
        at("a button's bottom edge", {459, 236}, blueEdge),
        at("a button's shade", {417.5, 212.5}, Color::rgb255(111, 126, 255)),
        somewhereIn("a long title, shrunk onto its button", {412.5, 252.5, 93, 36}, Color::white()),
    };
    expectProbes(sheet, probes);
}

TEST(TestSheet, TextInTheAppFonts) {
    // Set inside the drawing callback, which captures them by reference, so the probes afterwards
    // know where these lines went.
    double spacedLine = 0;
    std::vector<double> oneLineBoxes;
    const Bitmap sheet = writeSheet("text", {640, 420}, [&](Canvas& canvas) {
        struct Sample {
            Font font;
            std::string text;
        };
        const Sample samples[] = {
            {Font::custom("Airfool", 24), "Airfool: Tap to play — Нажмите"},
            {Font::custom("MakiSans-Regular", 18), "MakiSans-Regular: Translate / Перевести / Emoji"},
            {Font::system(18), "System sans-serif: Subtitle text 0123"},
            {Font::custom("Airfool", 24, FontWeight::bold), "Airfool bold: CAT HUMAN"},
        };
        double y = 20;
        for (const Sample& sample : samples) {
            TextStyle style;
            style.font = sample.font;
            style.color = purple;
            const TextLayout layout(sample.text, style);
            layout.draw(canvas, {{20, y}, layout.size()});
            // Stacks the samples with 10 points below each layout's height.
            y += layout.size().height + 10;
        }

        TextStyle spaced;
        spaced.font = Font::custom("Airfool", 24);
        spaced.tracking = 2;
        spaced.color = pink;
        spacedLine = y;
        TextLayout("LETTER SPACING 2", spaced).draw(canvas, {20, y, 600, 40});
        y += 45;

        TextStyle oneLine;
        oneLine.font = Font::custom("MakiSans-Regular", 18);
        oneLine.wraps = false;
        oneLine.color = Color::black();
        const std::string longText = "A long hint that cannot fit in the width it is given";
        // Three copies of the one-line style, each changing one field through an immediately
        // called lambda.
        const std::pair<const char*, TextStyle> variants[] = {
            {"tail", oneLine},
            {"head", [&] { TextStyle s = oneLine; s.truncation = TruncationMode::head; return s; }()},
            {"shrink 0.8, then tail", [&] { TextStyle s = oneLine; s.minimumScaleFactor = 0.8; return s; }()},
        };
        for (const auto& [name, style] : variants) {
            oneLineBoxes.push_back(y);
            // A white box, so the black text, and any of it that spills out of the box, stand out
            // from the background.
            canvas.fill(Path::rect({20, y, 260, 26}), Color::white());
            TextLayout(longText, style, {260, 26}).draw(canvas, {20, y, 260, 26});
            label(canvas, name, {290, y + 5});
            y += 32;
        }

        TextStyle wrapped;
        wrapped.font = Font::custom("MakiSans-Regular", 18);
        wrapped.color = Color::white();
        wrapped.alignment = TextAlignment::center;
        // A soft shadow, blur 4 and 2 points down, under the white text on the purple card.
        wrapped.shadow = Shadow{Color::black(0.6), 4, {0, 2}};
        canvas.fill(Path::roundedRect({400, 230, 220, 170}, 27), purple);
        TextLayout("Centred, wrapped in 200 with a soft shadow: the cat hears you", wrapped, {200, 160})
            .draw(canvas, {410, 240, 200, 160});
    });
    std::vector<Probe> probes = {
        somewhereIn("the first sample", {20, 20, 600, 20}, purple),
        somewhereIn("the spaced line", {20, spacedLine, 600, 40}, pink),
        somewhereIn("the wrapped text", {410, 240, 200, 160}, Color::white()),
        at("its card", {410, 390}, purple),
    };
    // Each long line is cut or shrunk to one line in its white box, 260 × 26: black inside, none
    // to its right or in the gap below it.
    for (const double y : oneLineBoxes) {
        probes.push_back(somewhereIn("a long line in its box", {20, y, 260, 26}, Color::black()));
        // Just right of the box and short of the label at 290: black here means the text ran past
        // 260 points.
        probes.push_back(nowhereIn("a long line right of its box", {281, y, 8, 26}, Color::black()));
        // From half a point below the box: black here means a second line or text spilling
        // downwards.
        probes.push_back(nowhereIn("a long line below its box", {20, y + 26.5, 260, 5}, Color::black()));
    }
    expectProbes(sheet, probes);
}

// A 1080 × 1080 overlay as the composer builds it, drawn with a video's bottom-left origin,
// shrunk to a third, at three times: before, during and after the subtitles.
TEST(TestSheet, LayerTreeAtThreeTimes) {
    const double side = 1080;
    auto overlay = std::make_shared<Layer>();
    overlay->setFrame({0, 0, side, side});
    // With the bottom-left origin used below, the flip makes frames read from the top down.
    overlay->setGeometryFlipped(true);
    overlay->setBackgroundColor(Color::rgb255(40, 40, 60));

    auto hero = std::make_shared<Layer>();
    // Centred at 270 + 540 / 2 = 540 and 405 + 270 / 2 = 540; x 405 and x 675 are the middles of
    // its left and right halves.
    hero->setFrame({270, 405, 540, 270});
    hero->setContents(Image::fromFile(fixture("halves.svg")));
    overlay->addSublayer(hero);

    // 400 × 100 pixels shown in a 200 × 50 frame.
    auto watermarkBitmap = std::make_shared<Bitmap>(400, 100);
    watermarkBitmap->fill(Color::white(0.9));
    Canvas(*watermarkBitmap).fill(Path::ellipse({20, 20, 60, 60}), pink);
    auto watermark = std::make_shared<Layer>();
    watermark->setFrame({side - 240, 40, 200, 50});
    watermark->setContents(Image(watermarkBitmap));
    // For the probe: white at 0.9 × 0.8 = 0.72 over (40, 40, 60) gives 40 + 0.72 × 215 ≈ 195 and
    // 60 + 0.72 × 195 ≈ 200.
    watermark->setOpacity(0.8);
    overlay->addSublayer(watermark);

    TextStyle subtitleStyle;
    subtitleStyle.font = Font::system(72);
    // The height of two lines in the subtitle font, used as every subtitle's box.
    const double box = boundingRect("A\nB", subtitleStyle, {1000, 1000}).height();
    auto container = std::make_shared<Layer>();
    // 16 points in from the overlay's left, right and bottom edges.
    container->setFrame({16, side - box - 16, side - 32, box});
    container->setMasksToBounds(true);
    overlay->addSublayer(container);
    const std::pair<const char*, double> subtitles[] = {{"Hello there", 1.0}, {"Meow meow", 2.0}};
    for (const auto& [text, begin] : subtitles) {
        // Measured in the subtitle's width, so it wraps the same way as the text layer.
        const Rect measured = boundingRect(text, subtitleStyle, {side - 32 - 32, 1000});
        auto subtitle = std::make_shared<Layer>();
        subtitle->setFrame({16, -16, side - 32 - 32, box});
        subtitle->setMasksToBounds(true);
        subtitle->setOpacity(0);
        auto textLayer = std::make_shared<TextLayer>();
        textLayer->setString(text);
        textLayer->setFont(subtitleStyle.font);
        textLayer->setWrapped(true);
        textLayer->setAlignment(TextAlignment::center);
        // Puts the text at the bottom of its box, centred across the container's width.
        textLayer->setFrame({(side - 32 - measured.width()) / 2, box - measured.height(), measured.width(),
                             measured.height()});
        textLayer->display();
        subtitle->addSublayer(textLayer);
        KeyframeAnimation visibility;
        visibility.keyPath = "opacity";
        visibility.values = {1.0, 0.0};
        visibility.keyTimes = {0, 0.99, 1};
        visibility.calculationMode = CalculationMode::discrete;
        visibility.beginTime = begin;
        // With begin times 1 and 2 and a duration of 1, the first subtitle shows from 1 to 1.99 s
        // and the second from 2 to 2.99 s. Before its begin, the layer's opacity of 0 hides each
        // one.
        visibility.duration = 1.0;
        visibility.fillMode = FillMode::forwards;
        visibility.isRemovedOnCompletion = false;
        subtitle->addAnimation(visibility);
        container->addSublayer(subtitle);
    }

    // One time before either subtitle and one inside each.
    const double times[] = {0.5, 1.5, 2.5};
    const Bitmap sheet = writeSheet("layer-tree", {3 * 370, 400}, [&](Canvas& canvas) {
        for (int i = 0; i < 3; ++i) {
            CanvasStateSaver saved(canvas);
            canvas.translate(10 + i * 370, 10);
            // 1080 points drawn at a third become 360 across, placed 370 apart and 10 points in.
            canvas.scale(1.0 / 3, 1.0 / 3);
            LayerRenderer({side, side}, GeometryOrigin::bottomLeft).render(*overlay, canvas, times[i]);
            // Undoes the third, so the caption is placed in sheet points.
            canvas.scale(3, 3);
            label(canvas, "t = " + std::to_string(times[i]).substr(0, 3) + " s", {0, 365});
        }
    });
    // Each picture is a third of the overlay, 10 points in; its geometry is flipped, so its top
    // is at the top of the picture.
    std::vector<Probe> probes;
    for (int i = 0; i < 3; ++i) {
        // Converts overlay coordinates to sheet points in picture i.
        const auto inPicture = [i](double x, double y) { return Point{10 + i * 370 + x / 3, 10 + y / 3}; };
        const std::string picture = "t = " + std::to_string(times[i]).substr(0, 3) + " s, ";
        probes.push_back(at(picture + "the background", inPicture(60, 300), Color::rgb255(40, 40, 60)));
        probes.push_back(at(picture + "the hero's left half", inPicture(405, 540), Color::rgb255(255, 0, 0)));
        probes.push_back(at(picture + "the hero's right half", inPicture(675, 540), Color::rgb255(0, 0, 255)));
        // White at 0.9 under the layer's opacity of 0.8, over the background.
        probes.push_back(at(picture + "the watermark, top right", inPicture(990, 66), Color::rgb255(195, 195, 200)));
        const Point subtitleCorner = inPicture(16, side - box - 16);
        const Rect subtitles{subtitleCorner, {(side - 32) / 3, box / 3}};
        // Only the first time, before any subtitle begins, may show no white in the subtitle area.
        probes.push_back(i == 0 ? nowhereIn(picture + "no subtitle yet", subtitles, Color::white())
                                : somewhereIn(picture + "a subtitle", subtitles, Color::white()));
    }
    expectProbes(sheet, probes);
}

TEST(TestSheet, LottieFrames) {
    const LottieAnimation animation = LottieAnimation::fromFile(fixture("sliding-square.json"));
    const Bitmap sheet = writeSheet("lottie", {520, 180}, [&](Canvas& canvas) {
        const double progress[] = {0, 0.5, 1};
        for (int i = 0; i < 3; ++i) {
            // Each frame is 150 × 110; the 100 × 100 animation fits its height, so it is 110 wide
            // and centred 20 points in.
            const Rect frame{20.0 + i * 170, 20, 150, 110};
            canvas.stroke(Path::rect(frame), purple, {});
            animation.draw(canvas, frame, progress[i]);
            label(canvas, "progress " + std::to_string(progress[i]).substr(0, 3) + ", aspect fit", {frame.minX(), 140});
        }
    });
    // The square animation fits each frame's height, 110 points from 20 points in: the red half
    // slides from its left to its right half.
    const Color red = Color::rgb255(255, 0, 0);
    // The first frame's animation spans x 40 to 150, so its halves centre on 67.5 and 122.5; the
    // later frames are 170 points further on each, and y 75 is mid-height.
    const Probe probes[] = {
        at("the start, left", {67.5, 75}, red),
        at("the start, right", {122.5, 75}, sheetBackground),
        at("the middle, centre", {265, 75}, red),
        at("the end, left", {407.5, 75}, sheetBackground),
        at("the end, right", {462.5, 75}, red),
    };
    expectProbes(sheet, probes);
}

}  // namespace
}  // namespace graphics
