/*
 * Renders EmojiListView inside BoardHost, which hosts it as the main screen does. It checks the
 * grid layout, the title and settings sheet, pushing a player and popping back, the presentation
 * events on each return, an empty catalogue, and scrolling clear of the tab bar. HostLog is shared
 * between the test and the host. Each body() evaluation refills its recompute and showBoard
 * handles, and the navigation callback appends every path the board reports, so the test can drive
 * and watch the host from outside. Analytics events go to a journal registered in the fixture.
 */
#include "emoji/emoji_list_view.hpp"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "emoji_model_fakes.hpp"
#include "emoji_screen_support.hpp"
#include "media/audio_session.hpp"
#include "screen_test_support.hpp"
#include "ui/testing.hpp"
#include "ui/ui.hpp"

namespace quimbel {
namespace {

using emoji_test::catalogueEntry;
using emoji_test::catalogueOf;
using testing::colorNear;
using testing::pixelAt;
using ui::testing::rectNear;
using ui::testing::ViewTester;

// What the hosting screen sees, and handles to change it from the test.
struct HostLog {
    std::vector<std::vector<std::string>> paths;  // names of each reported path
    // Set by BoardHost::body, so it is empty until the view has been evaluated once. Calling it
    // bumps `recomputations`, which makes body run again.
    std::function<void()> recompute;
    // Also set by body. Passing false swaps the board for the "translator" text, and passing true
    // builds a fresh board.
    std::function<void(bool)> showBoard;
};

// Hosts the board as the main screen does: over the whole screen, with a tab bar shown while
// the reported path is empty, a settings layer while `settings` is set, and another tab.
struct BoardHost {
    explicit BoardHost(std::shared_ptr<HostLog> log) : log(std::move(log)) {}

    std::shared_ptr<HostLog> log;
    ui::State<Overlays> overlays;
    ui::State<bool> tabBarVisible{true};
    ui::State<bool> boardShown{true};
    ui::State<int> recomputations{0};

    ui::View body() const {
        const auto log = this->log;
        const auto tabBar = tabBarVisible;
        const auto counter = recomputations;
        const auto shown = boardShown;
        // These closures capture copies of the state handles, so they still work from the test
        // after body has returned.
        log->recompute = [counter] { counter.set(*counter + 1); };
        log->showBoard = [shown](bool show) { shown.set(show); };
        // Every reported path is logged as names, and the tab bar stays visible only while the
        // path is empty.
        const auto board = EmojiListView(overlays.binding(), [log, tabBar](const EmojiListView::NavigationPath& path) {
            std::vector<std::string> names;
            for (const auto& asset : path) names.push_back(asset.name);
            log->paths.push_back(names);
            tabBar.set(path.empty());
        });
        // Stacked back to front: the board over the whole screen, the tab bar at the bottom, then
        // the settings text, which fades in.
        return ui::ZStack({ui::If(*boardShown, ui::View(board).ignoresSafeArea(), ui::Text("translator")),
                           ui::If(*tabBarVisible, ui::Text("tab bar").frame({.maxHeight = ui::infinity,
                                                                             .alignment = ui::Alignment::bottom})),
                           ui::If(overlays->settings.has_value(),
                                  ui::Text("settings sheet").transition(ui::Transition::opacity()))});
    }
};

class EmojiListViewTest : public ::testing::Test {
protected:
    EmojiListViewTest() { emoji_test::registerJournal(journal); }

    std::vector<std::string> eventNames() const {
        std::vector<std::string> names;
        for (const auto& event : journal.events()) names.push_back(event.analyticsName);
        return names;
    }
    // The number of journal events with this analytics name.
    long count(const std::string& name) const {
        const auto names = eventNames();
        return std::count(names.begin(), names.end(), name);
    }

    // Pins the locale so the default title reads "Sound".
    quimbel::testing::LocaleScope locale{"en_US.UTF-8"};
    emoji_test::ServiceJournal journal;
    std::shared_ptr<HostLog> log = std::make_shared<HostLog>();
};

// Entries out of order, two with the same sort, two with the same id, and a name with marks.
const std::string fourEntries = catalogueOf({
    catalogueEntry(1, "Three", "sad", 3),
    catalogueEntry(2, "One", "happy", 1),
    catalogueEntry(3, "Café", "hungry", 2),
    catalogueEntry(2, "One too", "kitten", 1),
});

TEST_F(EmojiListViewTest, CardsGoByTheirSortInThreeCentredColumnsOf101) {
    emoji_test::ScreenBundle bundle(fourEntries);
    ViewTester tester{BoardHost(log)};

    // The bar ends at 59 + 44; the grid begins 40 below it, rows 102 high and 36 apart.
    const double firstRow = 59 + 44 + 40;
    // First row top 59 + 44 + 40 = 143, second 143 + 138 = 281. Three 101-wide cards with 16-point
    // gaps span 335, so the grid starts at x 29 with columns at 29, 146 and 263.
    const double secondRow = firstRow + 102 + 36;
    const double left = (393 - 335) / 2.0;
    struct Place {
        std::string name;
        double x;
        double y;
    };
    // Equal sorts keep the file's order; the repeated id still has its card; names show as written.
    for (const Place& place : {Place{"One", left, firstRow}, Place{"One too", left + 117, firstRow},
                               Place{"Café", left + 234, firstRow}, Place{"Three", left, secondRow}}) {
        SCOPED_TRACE(place.name);
        const auto name = tester.findText(place.name);
        ASSERT_TRUE(name);
        // The name is centred 50.5 from the card's left and 18 above its bottom: on the first row
        // that is y 143 + 84 = 227.
        EXPECT_NEAR(name.visualCenter().x, place.x + 50.5, 0.01);
        EXPECT_NEAR(name.visualCenter().y, place.y + 102 - 18, 0.5) << "the name is centred in the bottom bar";
    }
    // Four cards plus the settings button make five buttons.
    EXPECT_EQ(tester.root().findAll([](const ui::ViewNode& node) { return node.kind() == "Button"; }).size(), 4u + 1)
        << "four cards and the settings button";

    // The card: its body 101 × 102, the icon 88 × 88 standing 24 above it.
    const auto card = tester.findID("00000000-0000-4000-8000-000000000001");
    ASSERT_TRUE(card);
    EXPECT_TRUE(rectNear(card.frame(), {left, secondRow, 101, 102}));
    // The 88-wide icon sits (101 − 88) / 2 = 6.5 in from the card's left edge and rises 24 above
    // the card's top.
    EXPECT_TRUE(rectNear(tester.findImage("emoji_sad_icon").visualFrame(), {left + 6.5, secondRow - 24, 88, 88}));

    const double scale = 2;
    const auto picture = tester.render(scale);
    tester.writePNG(testing::screensOutput() / "emoji_grid_sorted.png", scale);
    // Sample points are given in points, and pixelAt scales them by 2 into the bitmap.
    EXPECT_TRUE(colorNear(pixelAt(picture, {left + 4, secondRow + 55}, scale), graphics::Color::rgb255(204, 206, 255)))
        << "the lilac body below the icon";
    EXPECT_TRUE(colorNear(pixelAt(picture, {left + 5, secondRow + 90}, scale), graphics::Color::white()))
        << "the white bar";
    EXPECT_TRUE(colorNear(pixelAt(picture, {left + 0.5, secondRow + 50}, scale), graphics::Color::white()))
        << "the white rim along the side";
}

TEST_F(EmojiListViewTest, TitleAndSettingsButton) {
    struct Case {
        const char* locale;
        const char* title;
    };
    for (const Case& test : {Case{"en_US.UTF-8", "Sound"}, Case{"ru_RU.UTF-8", "Звуки"}}) {
        SCOPED_TRACE(test.locale);
        quimbel::testing::LocaleScope language(test.locale);
        emoji_test::ScreenBundle bundle(fourEntries);
        ViewTester tester{BoardHost(log)};
        const auto title = tester.findText(test.title);
        ASSERT_TRUE(title);
        EXPECT_NEAR(title.visualCenter().x, 393 / 2.0, 0.5);
        EXPECT_NEAR(title.visualCenter().y, 59 + 22, 0.5);
        EXPECT_EQ(title.textStyle().font.family, "Airfool");
        EXPECT_EQ(title.textStyle().font.weight, graphics::FontWeight::bold);
        EXPECT_EQ(title.textStyle().color, graphics::Color::white());
    }

    emoji_test::ScreenBundle bundle(fourEntries);
    ViewTester tester{BoardHost(log)};
    const auto settings = tester.findImage("settings");
    ASSERT_TRUE(settings);
    EXPECT_GT(settings.visualCenter().x, 393 - 60) << "trailing";
    tester.tap(settings);
    // The sheet fades in: the change was made inside the default animation.
    tester.advance(0.1);
    const auto sheet = tester.findText("settings sheet");
    ASSERT_TRUE(sheet);
    EXPECT_GT(sheet.opacity(), 0.0);
    EXPECT_LT(sheet.opacity(), 1.0);
    tester.advance(1);
    EXPECT_NEAR(tester.findText("settings sheet").opacity(), 1, 1e-6);
}

TEST_F(EmojiListViewTest, ATapReportsThePickThenPushesThePlayerAndTheBackActionPops) {
    emoji_test::ScreenBundle bundle(fourEntries);
    // Setting a different category first shows that showing the board itself switches the session
    // to mixing playback.
    media::AudioSession::shared().setCategory(media::AudioSession::Category::soloAmbient);
    ViewTester tester{BoardHost(log)};
    EXPECT_EQ(media::AudioSession::shared().category(), media::AudioSession::Category::playback);
    EXPECT_TRUE(media::AudioSession::shared().mixesWithOthers());
    EXPECT_TRUE(log->paths.empty()) << "nothing is reported when the board is first shown";
    EXPECT_TRUE(tester.findText("tab bar"));

    tester.tap(tester.findText("Café"));
    tester.advance(0.5);
    EXPECT_EQ(log->paths, (std::vector<std::vector<std::string>>{{"Café"}}));
    EXPECT_FALSE(tester.findText("tab bar")) << "the host hides its tab bar on a path of one";
    // Exactly three events, in this order: the board's presentation, the pick, then the player's
    // presentation.
    EXPECT_EQ(eventNames(), (std::vector<std::string>{"EmojiScreenPresented", "EmojiSelected", "EmojiPlaybackPresented"}))
        << "the pick is reported before the player screen shows";
    EXPECT_EQ(journal.events()[1], emoji_test::emojiEvent("EmojiSelected", "Café"));
    const auto hero = tester.findImage("emoji_hungry_hero");
    ASSERT_TRUE(hero);
    EXPECT_TRUE(hero.isActive());
    EXPECT_TRUE(tester.findText("Cafe")) << "the player's title follows the title rule";

    // The player made for this push plays on while the board and its host are recomputed.
    tester.tap(hero);
    ASSERT_FALSE(tester.findText("Tap to play the sound"));
    // Forces the host to re-run body. The same player must keep playing, with no second
    // presentation event.
    log->recompute();
    tester.advance(0.5);
    EXPECT_FALSE(tester.findText("Tap to play the sound")) << "still playing";
    EXPECT_EQ(count("EmojiPlaybackPresented"), 1);

    tester.tap(tester.findImage("back"));
    tester.advance(0.5);
    // Popping reports an empty path, which brings the tab bar back.
    EXPECT_EQ(log->paths, (std::vector<std::vector<std::string>>{{"Café"}, {}}));
    EXPECT_TRUE(tester.findText("tab bar"));
    EXPECT_FALSE(tester.findImage("emoji_hungry_hero"));
    EXPECT_TRUE(tester.findText("Café").isActive());
    EXPECT_EQ(count("EmojiScreenPresented"), 1) << "pushing and popping do not show the board again";

    // A second push makes a new player: shown afresh, idle.
    tester.tap(tester.findText("Café"));
    tester.advance(0.5);
    EXPECT_TRUE(tester.findText("Tap to play the sound"));
    EXPECT_EQ(count("EmojiPlaybackPresented"), 2);
}

TEST_F(EmojiListViewTest, EveryReturnToTheBoardShowsItAfresh) {
    emoji_test::ScreenBundle bundle(fourEntries);
    ViewTester tester{BoardHost(log)};
    tester.tap(tester.findText("One"));
    tester.advance(0.5);
    // Hiding and re-showing the board builds a new board, which must count as a second
    // presentation and start at its root.
    log->showBoard(false);
    tester.advance(0.5);
    // Resetting the category checks that the new board sets playback again.
    media::AudioSession::shared().setCategory(media::AudioSession::Category::soloAmbient);
    log->showBoard(true);
    tester.advance(0.5);
    EXPECT_EQ(count("EmojiScreenPresented"), 2);
    EXPECT_EQ(media::AudioSession::shared().category(), media::AudioSession::Category::playback);
    EXPECT_TRUE(tester.findText("One").isActive()) << "a new board starts at its root";
    EXPECT_FALSE(tester.findImage("emoji_happy_hero"));
}

TEST_F(EmojiListViewTest, AnEmptyCatalogueShowsTheBarOverTheWallpaper) {
    // Malformed JSON, so the catalogue decodes to nothing.
    emoji_test::ScreenBundle bundle(std::string("{\"assets\": [}"));
    ViewTester tester{BoardHost(log)};
    EXPECT_TRUE(tester.findText("Sound"));
    EXPECT_TRUE(tester.findImage("settings"));
    EXPECT_TRUE(tester.findImage("paw_bg_top"));
    // No card icon is drawn: no image name ends in "_icon".
    EXPECT_FALSE(tester.root().find([](const ui::ViewNode& node) {
        return node.imageName() && node.imageName()->ends_with("_icon");
    }));
}

TEST_F(EmojiListViewTest, TheShippedBoardRendered) {
    emoji_test::ScreenBundle bundle;
    ViewTester tester{BoardHost(log)};
    tester.writePNG(testing::screensOutput() / "emoji_grid.png", 2);
    // Scrolled to its end, the last row stays clear of the tab bar's place: the main screen's
    // bar is 34 + 66 high with its rounded top 32 above that, so it begins 132 above the bottom.
    tester.drag({196, 700}, {196, 100});
    tester.drag({196, 700}, {196, 100});
    tester.drag({196, 700}, {196, 100});
    tester.advance(2);
    tester.writePNG(testing::screensOutput() / "emoji_grid_end.png", 2);
    // Cards carry their entry's id, a UUID.
    const auto cards = tester.root().findAll([](const ui::ViewNode& node) { return node.id() && node.id()->size() == 36; });
    ASSERT_FALSE(cards.empty());
    double lastRowBottom = 0;
    for (const auto& card : cards) lastRowBottom = std::max(lastRowBottom, card.visualFrame().maxY());
    // The bottom bar begins at 852 − 132 = 720. The lower bound of 720 − 138 = 582 keeps the last
    // row within one row pitch of that place, which shows the grid really scrolled.
    EXPECT_LE(lastRowBottom, 852 - 132);
    EXPECT_GT(lastRowBottom, 852 - 132 - 102 - 36) << "the board was not scrolled to its end";
}

}  // namespace
}  // namespace quimbel
