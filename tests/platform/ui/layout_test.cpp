/*
 * Builds views in a ViewTester, which lays them out on a 393 × 852 screen, and compares the frames
 * it finds by id, text or kind against sizes worked out by hand. The expected numbers come from
 * the safe area, the default spacing of 8 and the sizes the views set. The cases cover stacks,
 * spacers, frames, padding, aspect ratios, safe-area insets, pagers, navigation bars, geometry
 * readers and lazy grids. Where a size depends on the font, it is measured first from the text
 * laid out alone or through graphics::TextLayout, so the checks do not depend on glyph widths.
 */
#include <gtest/gtest.h>

#include "ui/testing.hpp"
#include "ui/ui.hpp"
#include "ui_test_support.hpp"

namespace ui {
namespace {

using testing::rectNear;
using testing::ViewTester;

// A screen of 393 × 852 points whose safe area runs from y 59 to y 818.
constexpr double safeTop = 59;
// 759 points, the screen less 59 at the top and 34 at the bottom; a view centred in it has its
// middle at 59 + 379.5 = 438.5.
constexpr double safeHeight = 852 - 59 - 34;

TEST(StackLayout, FlexibleChildrenShareTheSpaceAndTheStackIsCentred) {
    ViewTester tester(VStack({Color::rgb255(255, 0, 0).id("first"), Text("fixed").id("text"),
                              Color::rgb255(0, 0, 255).id("second")}));
    const Rect text = tester.findID("text").frame();
    const Rect first = tester.findID("first").frame();
    const Rect second = tester.findID("second").frame();
    // The colours take what the text leaves, in equal parts, with the default spacing of 8.
    EXPECT_NEAR(first.height(), second.height(), 0.01);
    // Two gaps of 8 between three children, so the three heights plus 16 fill the 759 points
    // exactly.
    EXPECT_NEAR(first.height() + second.height() + text.height() + 16, safeHeight, 0.01);
    EXPECT_NEAR(first.minY(), safeTop, 0.01);
    EXPECT_NEAR(text.minY(), first.maxY() + 8, 0.01);
    // The text is centred across; the colours take the whole width.
    EXPECT_NEAR(text.midX(), 393 / 2.0, 0.01);
    // A colour is flexible both ways, so it takes the whole width while the text keeps its own.
    EXPECT_NEAR(first.width(), 393, 0.01);
}

TEST(StackLayout, SpacingAlignmentAndEmptyChildren) {
    // a is 40 × 20 and b 60 × 30; each stack is centred in the safe area.
    const View a = Color::black().frame(40, 20).id("a");
    const View b = Color::black().frame(60, 30).id("b");
    struct Case {
        const char* name;
        View stack;
        Rect expectedA;
        Rect expectedB;
    };
    // For the first case the row is 40 + 8 + 60 = 108 wide, so it starts at (393 − 108) / 2 =
    // 142.5 and b starts at 190.5. The row is 30 high about y 438.5, so b's top is 423.5 and the
    // centred a's is 428.5. Spacing −10 gives a row of 90 from 151.5. The column of b over a is 52
    // high from 412.5, with a at 412.5 + 32 = 444.5, and both at x (393 − 60) / 2 = 166.5.
    const Case cases[] = {
        {"default spacing of 8", HStack({a, b}), Rect(142.5, 428.5, 40, 20), Rect(190.5, 423.5, 60, 30)},
        {"negative spacing overlaps", HStack({.spacing = -10}, {a, b}), Rect(151.5, 428.5, 40, 20),
         Rect(181.5, 423.5, 60, 30)},
        {"top alignment", HStack({.alignment = VerticalAlignment::top}, {a, b}), Rect(142.5, 423.5, 40, 20),
         Rect(190.5, 423.5, 60, 30)},
        {"an empty child takes no space or spacing", HStack({a, If(false, Color::white()), b}),
         Rect(142.5, 428.5, 40, 20), Rect(190.5, 423.5, 60, 30)},
        {"leading column", VStack({.alignment = HorizontalAlignment::leading, .spacing = 2}, {b, a}),
         Rect(166.5, 444.5, 40, 20), Rect(166.5, 412.5, 60, 30)},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        ViewTester tester(item.stack);
        EXPECT_TRUE(rectNear(tester.findID("a").frame(), item.expectedA));
        EXPECT_TRUE(rectNear(tester.findID("b").frame(), item.expectedB));
    }
}

TEST(StackLayout, SpacersGiveWayToTheOtherChildren) {
    const std::string sentence = "Longer than half the row";
    const std::string overlong = "Far too long for the row it is set in, so it has to be cut";
    ViewTester alone(Text(sentence).fixedSize().id("text"));
    // The text's ideal width: with fixedSize nothing narrows it.
    const double ideal = alone.findID("text").frame().width();
    // These two checks make the cases meaningful. The text is wider than (300 − 8) / 2 = 146, so
    // an equal split with the spacer would cut it. It is still at least 16 short of the row, so it
    // can fit whole.
    ASSERT_GT(ideal, (300 - 8) / 2.0);
    ASSERT_LT(ideal, 300 - 16);
    // A node without text counts as truncated; otherwise the text is laid out again in its own
    // frame and asked whether it was cut.
    auto truncated = [](const ViewNode& text) {
        return !text.text() || graphics::TextLayout(*text.text(), text.textStyle(), text.frame().size).isTruncated();
    };

    // The text takes what it needs; the spacer takes the rest.
    ViewTester row(HStack({Text(sentence).lineLimit(1).id("text"), Spacer()}).frame(300, 44).id("row"));
    EXPECT_NEAR(row.findID("text").frame().width(), ideal, 0.01);
    EXPECT_NEAR(row.findID("text").frame().minX(), row.findID("row").frame().minX(), 0.01);
    EXPECT_FALSE(truncated(row.findText(sentence)));

    // Also when the row has its own ideal width.
    ViewTester fixed(HStack({Text(sentence).lineLimit(1).id("text"), Spacer()}).fixedSize());
    // Here the row sizes itself instead of taking 300 points; the text must still get its ideal
    // width.
    EXPECT_NEAR(fixed.findID("text").frame().width(), ideal, 0.01);
    EXPECT_FALSE(truncated(fixed.findText(sentence)));

    // A spacer keeps its minimum length.
    ViewTester tight(HStack({Text(overlong).lineLimit(1).id("text"), Spacer(40)}).frame(300, 44));
    // The overlong text gets 300 less 8 of spacing less the spacer's minimum of 40, which is 252,
    // and is cut to fit.
    EXPECT_NEAR(tight.findID("text").frame().width(), 300 - 8 - 40, 0.01);
    EXPECT_TRUE(truncated(tight.findText(overlong)));

    // Spacers on both sides share what the text leaves, which centres it.
    ViewTester column(VStack({Spacer().id("above"), Text("1\n2\n3\n4\n5").id("lines"), Spacer().id("below")})
                          .frame(393, 200)
                          .id("column"));
    ViewTester loneLines(Text("1\n2\n3\n4\n5").fixedSize().id("lines"));
    const double linesHeight = loneLines.findID("lines").frame().height();
    // 200 less two gaps of 8, split three ways, is about 61.3. The lines need more, so the spacers
    // must shrink below an equal share instead of squeezing the text.
    ASSERT_GT(linesHeight, (200 - 16) / 3.0) << "more than an equal share";
    EXPECT_NEAR(column.findID("lines").frame().height(), linesHeight, 0.01);
    EXPECT_NEAR(column.findID("above").frame().height(), column.findID("below").frame().height(), 0.01);
}

TEST(FrameLayout, FramesAndPaddingComposeAsProposed) {
    // A fixed frame offers its size; padding shrinks the offer and adds itself back; the frame
    // aligns what it holds.
    ViewTester tester(Color::black()
                          .padding(EdgeInsets{10, 20, 30, 40})
                          .id("padded")
                          .frame(200, 100, Alignment::topLeading)
                          .id("frame"));
    const Rect frame = tester.findID("frame").frame();
    // The 200 × 100 frame is centred: x (393 − 200) / 2 = 96.5, y 59 + (759 − 100) / 2 = 388.5.
    EXPECT_TRUE(rectNear(frame, Rect(96.5, safeTop + (safeHeight - 100) / 2, 200, 100)));
    const Rect color = tester.findKind("Color").frame();
    // The insets run top 10, leading 20, bottom 30, trailing 40. The colour is therefore 200 − 60
    // = 140 by 100 − 40 = 60, placed 20 in and 10 down by the topLeading alignment.
    EXPECT_TRUE(rectNear(color, Rect(frame.minX() + 20, frame.minY() + 10, 140, 60)));

    // A flexible frame grows to what is offered up to its maximum, and no further.
    ViewTester flexible(HStack({Text("a").frame({.maxWidth = infinity}).id("wide"),
                                Text("b").frame({.maxWidth = 100}).id("capped")}));
    EXPECT_NEAR(flexible.findID("capped").frame().width(), 100, 0.01);
    // The unbounded text takes what the capped one and the spacing leave: 393 − 100 − 8 = 285.
    EXPECT_NEAR(flexible.findID("wide").frame().width(), 393 - 100 - 8, 0.01);
}

TEST(FrameLayout, AspectRatioFitsAndFills) {
    ViewTester fit(Color::black().aspectRatio(2, ContentMode::fit).frame(300, 300).id("f"));
    // Fit keeps 2:1 inside 300 × 300, giving 300 × 150 centred at x 46.5, 75 above and below the
    // safe middle.
    EXPECT_TRUE(rectNear(fit.findKind("Color").frame(), Rect(46.5, safeTop + safeHeight / 2 - 75, 300, 150)));
    ViewTester fill(Color::black().aspectRatio(2, ContentMode::fill).frame(300, 300));
    // Fill covers the whole frame instead: the height sets 300 and the width doubles to 600, past
    // the frame's edges.
    EXPECT_NEAR(fill.findKind("Color").frame().width(), 600, 0.01);
    EXPECT_NEAR(fill.findKind("Color").frame().height(), 300, 0.01);
}

TEST(SafeArea, IgnoringTheSafeAreaExtendsABackgroundUnderTheInsets) {
    ViewTester tester(Text("content")
                          .frame({.maxWidth = infinity, .maxHeight = infinity})
                          .id("content")
                          .background(Color::rgb255(10, 20, 30).ignoresSafeArea().id("background")));
    EXPECT_TRUE(rectNear(tester.findID("content").frame(), Rect(0, safeTop, 393, safeHeight)));
    EXPECT_TRUE(rectNear(tester.findKind("Color").frame(), Rect(0, 0, 393, 852)));

    // Only the edges asked for.
    ViewTester top(Color::black().ignoresSafeArea(Edge::top));
    // Ignoring only the top reaches y 0 but still stops at the bottom inset, 852 − 34 = 818.
    EXPECT_TRUE(rectNear(top.findKind("Color").frame(), Rect(0, 0, 393, 852 - 34)));
}

TEST(SafeArea, APagerUnderTheInsetsLaysItsPagesOutInTheirSafePart) {
    // Each page pairs a colour that ignores the safe area with a top-aligned text, so one shows
    // how far a page reaches and the other where its safe part begins.
    const auto page = [] {
        return ZStack(Alignment::top, {Color::rgb255(10, 20, 30).ignoresSafeArea(), Text("page top").id("top")});
    };
    ViewTester under(TabView(Binding<int>::constant(0), {page(), page()}).ignoresSafeArea());
    EXPECT_TRUE(rectNear(under.findKind("TabView").frame(), Rect(0, 0, 393, 852)));
    // Although the pager starts at y 0, the page's text still lands at the safe top.
    EXPECT_NEAR(under.findID("top").visualFrame().minY(), safeTop, 0.01);
    EXPECT_TRUE(rectNear(under.findKind("Color").visualFrame(), Rect(0, 0, 393, 852)));

    // A pager inside the safe area has nothing to leave out.
    ViewTester inside(TabView(Binding<int>::constant(0), {page(), page()}));
    // Inside the safe area the pager takes the 759-point span, yet the page's colour still reaches
    // the screen's edges.
    EXPECT_TRUE(rectNear(inside.findKind("TabView").frame(), Rect(0, safeTop, 393, safeHeight)));
    EXPECT_NEAR(inside.findID("top").visualFrame().minY(), safeTop, 0.01);
    EXPECT_TRUE(rectNear(inside.findKind("Color").visualFrame(), Rect(0, 0, 393, 852)));
}

TEST(NavigationBarLayout, ThePrincipalItemStaysCentredInTheSpaceTheItemsLeave) {
    // A leading item of 60 and a trailing one of 30: the principal item keeps 60 + 8 clear of
    // both of the bar's inner edges (16 from the screen's), so it stays centred.
    auto bar = [](const std::string& title) {
        // A 60-wide leading item, a 30-wide trailing one and a one-line title that may shrink to
        // 0.8 before it is cut at the tail.
        return NavigationStack(Color::white().toolbar(
            {ToolbarItem{ToolbarPlacement::leading, Color::black().frame(60, 30).id("leading")},
             ToolbarItem{ToolbarPlacement::principal,
                         Text(title).lineLimit(1).minimumScaleFactor(0.8).truncationMode(TruncationMode::tail)},
             ToolbarItem{ToolbarPlacement::trailing, Color::black().frame(30, 30).id("trailing")}}));
    };
    // 16 of margin, the wider item's 60 and 8 of spacing make 84. A title kept centred then has
    // 393 − 168 = 225 points, even though the narrower trailing side alone would leave more room.
    const double clear = 16 + 60 + 8;

    ViewTester longTitle(bar("A title far too long for the bar between its two items, whatever the font"));
    const auto title = longTitle.findText("A title far too long for the bar between its two items, whatever the font");
    EXPECT_TRUE(rectNear(title.frame(), Rect(clear, title.frame().minY(), 393 - 2 * clear, title.frame().height())));
    // 22 below the safe top is half of 44; the 30-high items sit (44 − 30) / 2 = 7 down.
    EXPECT_NEAR(title.frame().midY(), safeTop + 22, 0.5);
    EXPECT_TRUE(rectNear(longTitle.findID("leading").frame(), Rect(16, safeTop + 7, 60, 30)));
    EXPECT_TRUE(rectNear(longTitle.findID("trailing").frame(), Rect(393 - 16 - 30, safeTop + 7, 30, 30)));
    // Laying the title out again in its frame shows that it shrank to the 0.8 limit and was still
    // cut on one line.
    const graphics::TextLayout cut(*title.text(), title.textStyle(), title.frame().size);
    EXPECT_EQ(cut.lineCount(), 1);
    EXPECT_NEAR(cut.scaleFactor(), 0.8, 0.01);
    EXPECT_TRUE(cut.isTruncated());

    ViewTester shortTitle(bar("Sound"));
    const auto whole = shortTitle.findText("Sound");
    // A short title keeps its own width and is centred on the screen.
    EXPECT_NEAR(whole.frame().midX(), 393 / 2.0, 0.01);
    EXPECT_LT(whole.frame().width(), 393 - 2 * clear);
    EXPECT_FALSE(graphics::TextLayout("Sound", whole.textStyle(), whole.frame().size).isTruncated());
}

TEST(GeometryReaderLayout, PlacesContentTopLeadingAndReportsTheSpace) {
    // The reader's closure assigns it during layout, so once the tester is built it holds the most
    // recent proxy.
    GeometryProxy seen;
    ViewTester tester(VStack({Color::black().frame(std::nullopt, 100),
                              GeometryReader([&seen](const GeometryProxy& proxy) {
                                  seen = proxy;
                                  return Text("inside").id("inside");
                              })}));
    const Rect reader = tester.findKind("GeometryReader").frame();
    // The reader follows a 100-high colour and 8 of spacing. It starts 108 below the safe top and
    // takes the 759 − 108 = 651 points left.
    EXPECT_TRUE(rectNear(reader, Rect(0, safeTop + 108, 393, safeHeight - 108)));
    EXPECT_EQ(seen.size, reader.size);
    // The reader meets the bottom of the safe area, not its top.
    EXPECT_EQ(seen.safeAreaInsets.bottom, 34);
    EXPECT_EQ(seen.safeAreaInsets.top, 0);
    const Rect inside = tester.findID("inside").frame();
    // The content sits at the reader's top-leading corner instead of being centred.
    EXPECT_EQ(inside.origin, reader.origin);

    // A reader that ignores the safe area reaches under it and still knows the insets.
    ViewTester full(GeometryReader([&seen](const GeometryProxy& proxy) {
                        seen = proxy;
                        return View();
                    }).ignoresSafeArea());
    // Ignoring the safe area, the reader gets the whole screen and reports both insets it now
    // overlaps.
    EXPECT_EQ(seen.size, Size(393, 852));
    EXPECT_EQ(seen.safeAreaInsets, (EdgeInsets{59, 0, 34, 0}));
}

TEST(LazyGridLayout, FixedColumnsWithSpacingMakeARowOf335Points) {
    std::vector<View> cells;
    for (int index = 0; index < 4; ++index) cells.push_back(Color::black().frame(101, 102).id(index));
    // Three fixed columns of 101, the first two followed by 16, make a row of 101 × 3 + 16 × 2 =
    // 335; rows are 36 apart.
    ViewTester tester(ScrollView(LazyVGrid({GridItem::fixed(101, 16), GridItem::fixed(101, 16), GridItem::fixed(101)},
                                           cells, {.spacing = 36})
                                     .id("grid")));
    const Rect grid = tester.findID("grid").frame();
    EXPECT_NEAR(grid.width(), 335, 0.01);
    EXPECT_NEAR(grid.midX(), 393 / 2.0, 0.01);
    // Four cells in three columns make two rows: 102 × 2 + 36 = 240.
    EXPECT_NEAR(grid.height(), 102 * 2 + 36, 0.01);
    const double left = (393 - 335) / 2.0;
    // The row starts at (393 − 335) / 2 = 29. Columns step by 101 + 16 = 117 and the second row by
    // 102 + 36 = 138.
    EXPECT_TRUE(rectNear(tester.findID("#0").frame(), Rect(left, grid.minY(), 101, 102)));
    EXPECT_TRUE(rectNear(tester.findID("#1").frame(), Rect(left + 117, grid.minY(), 101, 102)));
    EXPECT_TRUE(rectNear(tester.findID("#2").frame(), Rect(left + 234, grid.minY(), 101, 102)));
    EXPECT_TRUE(rectNear(tester.findID("#3").frame(), Rect(left, grid.minY() + 138, 101, 102)));
}

TEST(LazyGridLayout, BuildsOnlyTheRowsNearWhatTheScrollViewShows) {
    std::vector<View> cells;
    // 300 cells in three columns make 100 rows of 100 points.
    for (int index = 0; index < 300; ++index) cells.push_back(Text("cell " + std::to_string(index)).frame(100, 100));
    ViewTester tester(
        ScrollView(LazyVGrid({GridItem::fixed(100), GridItem::fixed(100), GridItem::fixed(100)}, cells)).clipped());
    EXPECT_TRUE(tester.findText("cell 0"));
    EXPECT_FALSE(tester.findText("cell 299"));
    // The grid is as high as all its rows, built or not.
    EXPECT_NEAR(tester.findKind("LazyVGrid").frame().height(), 100 * 100 + 8 * 99, 0.01);

    // With the default spacing of 8 each row takes 108. Scrolling 10800 − 400 = 10400 brings the
    // last rows into view and leaves the first far above.
    tester.screen().scrollWheel({196, 400}, 0, 100 * 108 - 400);
    tester.settle();
    EXPECT_TRUE(tester.findText("cell 299"));
    EXPECT_FALSE(tester.findText("cell 0"));
}

}  // namespace
}  // namespace ui
