/*
 * Tests how pointer, wheel and key events reach views through a ViewTester: taps and drags in
 * scroll views, hit testing that passes through undrawn areas, escape routed to exit actions and
 * sheets, disabled and pressed buttons, a pager, focus and a navigation stack with a toolbar.
 * Actions append to a shared log, so each test checks which handlers ran and in what order. Views
 * own State or read Controls through ObservedObject, and changes to either show after settle or
 * advance.
 */
#include <gtest/gtest.h>

#include "test_models.hpp"
#include "ui/testing.hpp"
#include "ui/ui.hpp"
#include "ui_test_support.hpp"

namespace ui {
namespace {

using testing::Controls;
using testing::ViewTester;
using Log = std::shared_ptr<std::vector<std::string>>;

// A shared vector lets actions captured by value in view closures write to one log the test reads.
Log makeLog() { return std::make_shared<std::vector<std::string>>(); }

TEST(Input, ATapOnAButtonInsideAScrollViewReachesTheButton) {
    auto log = makeLog();
    std::vector<View> rows;
    for (int index = 0; index < 40; ++index) {
        rows.push_back(Button([log, index] { log->push_back("row " + std::to_string(index)); },
                              Text("row " + std::to_string(index)).frame(200, 50)));
    }
    ViewTester tester(ScrollView(VStack(rows)));
    // A tap on the text inside the button runs that button's action rather than being taken by the
    // scroll view.
    tester.tap(tester.findText("row 3"));
    EXPECT_EQ(*log, std::vector<std::string>{"row 3"});

    // A drag scrolls the content and taps nothing; the button under the finger afterwards is
    // another one.
    const Point start = tester.findText("row 10").visualCenter();
    // Rows are 58 apart: five rows up.
    tester.drag(start, {start.x, start.y - 290});
    EXPECT_EQ(log->size(), 1u);
    // The content follows the finger exactly, 290 points up.
    EXPECT_NEAR(tester.findText("row 10").visualCenter().y, start.y - 290, 0.5);
    tester.tap(start);
    // Five rows of 58 points moved row 15 to where row 10 was.
    EXPECT_EQ(log->back(), "row 15");
}

TEST(Input, ATapWhereNothingIsDrawnPassesThroughToWhatIsBehind) {
    auto log = makeLog();
    ViewTester tester(ZStack({Color::rgb255(200, 200, 255).onTapGesture([log] { log->push_back("background"); }),
                              VStack({Spacer(), Text("front").onTapGesture([log] { log->push_back("front"); }),
                                      Color::clear().frame(100, 100)})
                                  .onTapGesture([log] { log->push_back("column"); })}));
    // The column draws only its text: elsewhere in it the tap reaches the background.
    tester.tap(Point{196, 200});
    // On the text, the text's own action wins over its column's and the background's.
    tester.tap(tester.findText("front"));
    // A clear colour is not drawn either.
    const Rect clear = tester.findKind("VStack").frame();
    // The clear colour is the last 100 points of the column, so maxY - 50 is its middle.
    tester.tap(Point{clear.midX(), clear.maxY() - 50});
    // The column's own tap action never ran: its frame alone catches no taps.
    EXPECT_EQ(*log, (std::vector<std::string>{"background", "front", "background"}));
}

// A wheel turn or a drag moves the scroll view under the pointer, also where the pointer is
// over what lies behind its rows, but not where something drawn lies over it: that takes them.
TEST(Input, WheelAndDragsMoveNoScrollViewUnderSomethingDrawnOverIt) {
    std::vector<View> rows;
    for (int index = 0; index < 40; ++index) rows.push_back(Text("row " + std::to_string(index)).frame(200, 50));
    // The translucent band at the bottom lies over the scroll view and takes events there, while
    // the plain colour behind the rows does not.
    ViewTester tester(ZStack({Color::rgb255(200, 200, 255), ScrollView(VStack(rows)),
                              VStack({Spacer(), Color::black(0.3).frame(std::nullopt, 200)})}));
    const auto rowTop = [&] { return tester.findText("row 0").visualFrame().minY(); };
    const double top = rowTop();

    // This point lies under the band, as the first check below requires.
    const Point covered{196, 852 - 34 - 100};
    tester.screen().scrollWheel(covered, 0, 100);
    tester.drag(covered, {covered.x, covered.y - 150});
    // DOUBLE_EQ rather than NEAR: not even the smallest scroll may have happened.
    EXPECT_DOUBLE_EQ(rowTop(), top) << "the cover took them";

    const Point beside{20, 300};
    tester.screen().scrollWheel(beside, 0, 100);
    EXPECT_NEAR(rowTop(), top - 100, 0.5);
    tester.drag(beside, {beside.x, beside.y - 150});
    // The wheel moved 100 and the drag 150 more, 250 in all.
    EXPECT_NEAR(rowTop(), top - 250, 0.5);
}

// Escape runs the exit action of the front-most view that has one; a sheet over them closes
// first, and a view that is gone answers no more.
TEST(Input, EscapeRunsTheFrontMostExitActionUnlessASheetLiesOverIt) {
    struct Layers {
        ObservedObject<Controls> controls;
        Log log;
        View body() const {
            auto log = this->log;
            auto controls = this->controls.get();
            // The sheet shows while generation is 1, and dismissing it writes 0 back through the
            // setter.
            const Binding<bool> sheet([controls] { return controls->generation.get() == 1; },
                                      [controls](bool shown) { controls->generation = shown ? 1 : 0; });
            return ZStack({Text("back").onExitCommand([log] { log->push_back("back"); }),
                           If(controls->shown.get(), Text("front").onExitCommand([log] { log->push_back("front"); }))})
                .sheet(sheet, Text("sheet"));
        }
    };
    auto controls = std::make_shared<Controls>();
    auto log = makeLog();
    ViewTester tester(Layers{controls, log});
    tester.screen().keyDown(Key::escape);
    // Both texts have exit actions; only the front one, the later child of the ZStack, runs.
    EXPECT_EQ(*log, std::vector<std::string>{"front"});

    controls->generation = 1;
    // The wait lets the sheet finish appearing before escape is pressed.
    tester.advance(0.4);
    ASSERT_EQ(tester.screen().presentedLayers().size(), 1u);
    tester.screen().keyDown(Key::escape);
    tester.advance(0.4);
    EXPECT_TRUE(tester.screen().presentedLayers().empty());
    EXPECT_EQ(controls->generation.get(), 0);
    // Closing the sheet used up the escape, so no exit action ran.
    EXPECT_EQ(log->size(), 1u);

    controls->shown = false;
    tester.settle();
    tester.screen().keyDown(Key::escape);
    // With front gone its action is no longer called, and escape reaches back.
    EXPECT_EQ(*log, (std::vector<std::string>{"front", "back"}));
}

TEST(Input, ADisabledButtonDoesNothing) {
    auto log = makeLog();
    ViewTester tester(ZStack({Color::white().onTapGesture([log] { log->push_back("behind"); }),
                              Button([log] { log->push_back("pressed"); }, Text("disabled")).disabled(true)}));
    tester.tap(tester.findText("disabled"));
    // Neither the disabled button nor the colour behind it acted: the tap is not passed through.
    EXPECT_TRUE(log->empty());

    // An enabled button dims its label while pressed and acts on release.
    ViewTester enabled(Button([log] { log->push_back("pressed"); }, Text("enabled")));
    const auto label = enabled.findText("enabled");
    enabled.screen().pointerDown(label.visualCenter());
    // While the pointer is down the label is dimmed and the action waits for the release.
    EXPECT_LT(enabled.findText("enabled").opacity(), 0.5);
    EXPECT_TRUE(log->empty());
    enabled.screen().pointerUp(label.visualCenter());
    enabled.settle();
    EXPECT_EQ(*log, std::vector<std::string>{"pressed"});
    // After settle the label is fully opaque again.
    EXPECT_EQ(enabled.findText("enabled").opacity(), 1);
}

TEST(Input, APagerFollowsSwipesAndItsSelection) {
    struct Pager {
        State<int> selection{0};
        Log log;
        View body() const {
            std::vector<View> pages;
            for (int index = 0; index < 3; ++index) {
                auto log = this->log;
                pages.push_back(Text("page " + std::to_string(index))
                                    .frame({.maxWidth = infinity, .maxHeight = infinity})
                                    .background(Color::white())
                                    .onAppear([log, index] { log->push_back("shown " + std::to_string(index)); }));
            }
            auto selection = this->selection;
            return VStack({TabView(selection.binding(), pages),
                           Button([selection] { withDefaultAnimation([&] { selection.set(2); }); }, Text("last")),
                           Text("selected " + std::to_string(*selection))});
        }
    };
    auto log = makeLog();
    // The log records each page's onAppear, so it shows which pages have come into view.
    ViewTester tester(Pager{0, log});
    EXPECT_EQ(*log, std::vector<std::string>{"shown 0"});
    // A long swipe to the left moves the selection to the next page.
    tester.drag({300, 300}, {50, 300});
    EXPECT_TRUE(tester.findText("selected 1"));
    tester.advance(0.4);
    // After the slide settles, page 1 is centred where page 0 was.
    EXPECT_NEAR(tester.findText("page 1").visualCenter().x, 196.5, 0.5);
    // A short swipe springs back.
    tester.drag({200, 300}, {180, 300});
    tester.advance(0.4);
    EXPECT_TRUE(tester.findText("selected 1"));
    // A new selection slides to its page.
    tester.tap(tester.findText("last"));
    tester.advance(0.4);
    EXPECT_NEAR(tester.findText("page 2").visualCenter().x, 196.5, 0.5);
    // Each page appeared exactly once, in the order it was reached.
    EXPECT_EQ(*log, (std::vector<std::string>{"shown 0", "shown 1", "shown 2"}));

    // A pager without swiping turns only by its selection.
    auto selection = std::make_shared<int>(0);
    ViewTester fixed(TabView(Binding<int>([selection] { return *selection; }, [selection](int value) { *selection = value; }),
                             {Color::white(), Color::black()}, {.swipes = false}));
    // With swipes off, the same drag leaves the bound selection at 0.
    fixed.drag({300, 300}, {50, 300});
    EXPECT_EQ(*selection, 0);
}

TEST(Input, TheFocusGoesToTheTappedViewAndCanBeResigned) {
    struct Fields {
        State<bool> first{false};
        State<bool> second{false};
        View body() const {
            // resignFocus comes from the environment, so the button can drop focus without knowing
            // which field holds it.
            const auto resign = Environment::current().resignFocus;
            return VStack({Text(std::string("first ") + (*first ? "focused" : "idle")).focused(first.binding()),
                           Text(std::string("second ") + (*second ? "focused" : "idle")).focused(second.binding()),
                           Button([resign] { resign(); }, Text("done"))});
        }
    };
    ViewTester tester(Fields{});
    tester.tap(tester.findText("first idle"));
    EXPECT_TRUE(tester.findText("first focused"));
    tester.tap(tester.findText("second idle"));
    // Focus moves: the first field's binding is cleared when the second takes it.
    EXPECT_TRUE(tester.findText("first idle"));
    EXPECT_TRUE(tester.findText("second focused"));
    tester.tap(tester.findText("done"));
    // Resigning clears the binding of the field that held focus.
    EXPECT_TRUE(tester.findText("second idle"));
}

TEST(Navigation, PushesAndPopsPagesUnderABarWithToolbarItems) {
    struct Browser {
        State<std::vector<int>> path{std::vector<int>{}};
        Log log;
        View body() const {
            auto path = this->path;
            auto log = this->log;
            View root = VStack({Text("root"), Button([path] { path.set({7}); }, Text("open"))})
                            .onAppear([log] { log->push_back("root shown"); })
                            .toolbar({ToolbarItem{ToolbarPlacement::principal, Text("Title")},
                                      ToolbarItem{ToolbarPlacement::trailing,
                                                  Button([log] { log->push_back("settings"); }, Text("Settings"))}})
                            .toolbarBackground(Visibility::hidden)
                            .navigationBarTitleDisplayMode(TitleDisplayMode::inlineTitle);
            // The path binding drives the stack: setting it to {7} pushes a detail page for 7, and
            // Back pops it off.
            return NavigationStack<int>(path.binding(), root, [log](const int& item) {
                return Text("detail " + std::to_string(item))
                    .frame({.maxWidth = infinity, .maxHeight = infinity})
                    .background(Color::white())
                    .onAppear([log] { log->push_back("detail shown"); });
            });
        }
    };
    auto log = makeLog();
    ViewTester tester(Browser{{}, log});
    // The bar holds the items, 44 high under the top safe area; the page starts below it.
    EXPECT_NEAR(tester.findText("Title").visualCenter().y, 59 + 22, 0.5);
    EXPECT_GE(tester.findText("root").frame().minY(), 59 + 44);
    // The trailing toolbar button takes the tap and logs settings.
    tester.tap(tester.findText("Settings"));

    tester.tap(tester.findText("open"));
    tester.advance(0.4);
    EXPECT_TRUE(tester.findText("detail 7").isActive());
    // The root stays in the stack but is no longer active.
    EXPECT_FALSE(tester.findText("root").isActive());
    // The detail page has a back button and none of the root's items.
    EXPECT_FALSE(tester.findText("Title"));
    tester.tap(tester.findText("Back"));
    tester.advance(0.4);
    EXPECT_FALSE(tester.findText("detail 7"));
    EXPECT_TRUE(tester.findText("root").isActive());
    // Popping back runs the root's onAppear a second time.
    EXPECT_EQ(*log, (std::vector<std::string>{"root shown", "settings", "detail shown", "root shown"}));
}

}  // namespace
}  // namespace ui
