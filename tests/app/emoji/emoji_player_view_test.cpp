/*
 * Screen tests of EmojiPlayerView inside a navigation stack on a 393×852-point screen: the layout
 * of the picture, disc, hint and title, taps that start and stop the sound, back handling, and how
 * a long title shrinks. ScreenBundle serves the shipped resources without sounds and with an empty
 * catalogue, so every player is silent, but the journal still records its events and volume
 * raises. screen() builds a new player for each call and keeps it in the fixture, so a test can
 * read isPlaying after taps. idle and playing describe the two visual states through the hint, the
 * disc background and the presence of Lottie views.
 */
#include "emoji/emoji_player_view.hpp"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "emoji_fixtures.hpp"
#include "emoji_model_fakes.hpp"
#include "emoji_screen_support.hpp"
#include "media/audio_session.hpp"
#include "screen_test_support.hpp"
#include "ui/testing.hpp"
#include "ui/ui.hpp"
#include "views/display_title.hpp"

namespace quimbel {
namespace {

using ui::testing::rectNear;
using ui::testing::ViewTester;

// The screen's centre: it is laid out over the whole screen.
constexpr ui::Point centre{393 / 2.0, 852 / 2.0};
// The picture and disc sit 50 points above the screen's centre.
const ui::Point artCentre{centre.x, centre.y - 50};

class EmojiPlayerViewTest : public ::testing::Test {
protected:
    EmojiPlayerViewTest() { emoji_test::registerJournal(journal); }

    // The screen as the board pushes it; the back action notes whether the sound still played.
    ui::View screen(const std::string& name = "Café") {
        auto asset = emoji_test::entry(7, name, {});
        asset.icon = "happy";
        player = std::make_shared<EmojiPlayer>(asset);
        // The closure copies the shared vector and holds the player only weakly. It records
        // isPlaying at the moment the back action runs.
        auto backs = this->backs;
        std::weak_ptr<EmojiPlayer> weak = player;
        return ui::NavigationStack(
            ui::View(EmojiPlayerView(player, [backs, weak] { backs->push_back(weak.lock()->isPlaying()); }))
                .ignoresSafeArea());
    }
    long count(const std::string& name) const {
        long found = 0;
        // Adding a bool to a long counts the matches.
        for (const auto& event : journal.events()) found += event.analyticsName == name;
        return found;
    }
    static bool idle(const ViewTester& tester) {
        return tester.findText("Tap to play the sound") && tester.findImage("avatar_background") &&
               !tester.findKind("LottieView");
    }
    static bool playing(const ViewTester& tester) {
        return !tester.findText("Tap to play the sound") && !tester.findImage("avatar_background") &&
               tester.findKind("LottieView");
    }

    // Fixes the locale, which the title rule and the text layout use.
    quimbel::testing::LocaleScope locale{"en_US.UTF-8"};
    emoji_test::ServiceJournal journal;
    // An empty catalogue is enough, since the entry is built directly by screen().
    emoji_test::ScreenBundle bundle{emoji_test::catalogueOf({})};
    std::shared_ptr<EmojiPlayer> player;
    std::shared_ptr<std::vector<bool>> backs = std::make_shared<std::vector<bool>>();
};

TEST_F(EmojiPlayerViewTest, OpensIdleWithTheDiscAndTheHint) {
    // The session is made inactive first, so the next check shows that opening the screen
    // activates it.
    media::AudioSession::shared().setActive(false);
    ViewTester tester(screen());
    ASSERT_TRUE(idle(tester));
    EXPECT_EQ(journal.events(), (std::vector<common::AnalyticsEvent>{emoji_test::emojiEvent("EmojiPlaybackPresented", "Café")}));
    EXPECT_TRUE(media::AudioSession::shared().isActive());
    ASSERT_EQ(player->player(), nullptr) << "the screens are tested with silent players";

    // A 195-point square centred on the art centre: 97.5 is half of 195.
    EXPECT_TRUE(rectNear(tester.findImage("emoji_happy_hero").visualFrame(),
                         {artCentre.x - 97.5, artCentre.y - 97.5, 195, 195}));
    const auto discBackground = tester.findImage("avatar_background");
    EXPECT_NEAR(discBackground.visualCenter().x, artCentre.x, 0.01);
    EXPECT_NEAR(discBackground.visualCenter().y, artCentre.y, 0.01);
    const auto hint = tester.findText("Tap to play the sound");
    EXPECT_NEAR(hint.visualCenter().x, centre.x, 0.5);
    // The hint sits 252 points below the screen's centre.
    EXPECT_NEAR(hint.visualCenter().y, centre.y + 252, 0.5);
    EXPECT_EQ(hint.textStyle().font.family, "MakiSans-Regular");
    EXPECT_EQ(hint.textStyle().color, graphics::Color::white(0.8));
    EXPECT_FALSE(testing::layoutOf(hint).isTruncated());

    // The bar: the back button leading, the name through the title rule in the middle.
    const auto title = tester.findText("Cafe");
    ASSERT_TRUE(title);
    EXPECT_NEAR(title.visualCenter().x, centre.x, 0.5);
    EXPECT_EQ(title.textStyle().font.family, "Airfool");
    EXPECT_LT(tester.findImage("back").visualCenter().x, 60);
    EXPECT_FALSE(tester.findText("Back")) << "the bar's own back button is hidden";

    tester.writePNG(testing::screensOutput() / "emoji_player_idle.png", 2);
    // Shown once, reported once, however often it is drawn.
    tester.advance(1);
    EXPECT_EQ(count("EmojiPlaybackPresented"), 1);
}

TEST_F(EmojiPlayerViewTest, ThePictureAndTheDiscToggleThePlayingState) {
    ViewTester tester(screen());
    tester.tap(tester.findImage("emoji_happy_hero"));
    ASSERT_TRUE(player->isPlaying());
    ASSERT_TRUE(playing(tester));
    EXPECT_EQ(journal.entries(), (std::vector<emoji_test::ServiceJournal::Entry>{
                                     emoji_test::emojiEvent("EmojiPlaybackPresented", "Café"),
                                     emoji_test::emojiEvent("EmojiPlaybackStarted", "Café"), 1.0f}));

    // The pulse around the picture and the three bolts above and to its right.
    const auto animations = tester.root().findAll([](const ui::ViewNode& node) { return node.kind() == "LottieView"; });
    // Four animations: index 0 is the pulse, a 393-point square (the screen width) centred on the
    // art. Index 2 is a bolt whose 62.48×99 frame is centred 54 points right of and 122 points
    // above the art centre.
    ASSERT_EQ(animations.size(), 4u);
    EXPECT_TRUE(rectNear(animations[0].visualFrame(), {artCentre.x - 196.5, artCentre.y - 196.5, 393, 393}));
    EXPECT_TRUE(rectNear(animations[2].visualFrame(), {artCentre.x + 54 - 31.24, artCentre.y - 122 - 49.5, 62.48, 99}));
    for (const auto& bolt : {animations[1], animations[3]}) {
        // Turned bolts have bounding boxes wider than 53 points, so only their position is
        // checked.
        EXPECT_GT(bolt.visualFrame().width(), 53) << "turned, the bolt's box is wider than its frame";
        EXPECT_GT(bolt.visualCenter().x, artCentre.x + 50);
        EXPECT_LT(bolt.visualCenter().y, artCentre.y - 80);
    }
    tester.advance(0.5);
    tester.writePNG(testing::screensOutput() / "emoji_player_playing.png", 2);

    tester.tap(tester.findImage("emoji_happy_hero"));
    EXPECT_FALSE(player->isPlaying());
    EXPECT_TRUE(idle(tester));
    EXPECT_EQ(count("EmojiPlaybackStarted"), 1) << "stopping sends nothing";

    // The disc, outside the picture, starts it too.
    tester.tap(ui::Point{artCentre.x, artCentre.y + 105});
    EXPECT_TRUE(player->isPlaying());
    EXPECT_TRUE(playing(tester));
}

TEST_F(EmojiPlayerViewTest, ATapElsewhereStopsTheSound) {
    struct Case {
        const char* what;
        bool playingFirst;
        ui::Point at;
    };
    // (30, 780) is bare wallpaper near the bottom-left. 150 points left of the art centre is
    // outside the picture (97.5) but inside the pulse (196.5).
    for (const Case& test : {Case{"the wallpaper while idle", false, {30, 780}},
                             Case{"the wallpaper while playing", true, {30, 780}},
                             Case{"the pulse while playing", true, {artCentre.x - 150, artCentre.y}}}) {
        SCOPED_TRACE(test.what);
        journal.clear();
        ViewTester tester(screen());
        if (test.playingFirst) tester.tap(tester.findImage("emoji_happy_hero"));
        ASSERT_EQ(bool(player->isPlaying()), test.playingFirst);
        tester.tap(test.at);
        EXPECT_FALSE(player->isPlaying());
        EXPECT_TRUE(idle(tester));
        // A start is counted only in the cases that tapped the picture first.
        EXPECT_EQ(count("EmojiPlaybackStarted"), test.playingFirst ? 1 : 0);
    }
}

TEST_F(EmojiPlayerViewTest, BackStopsTheSoundBeforeLeaving) {
    for (const bool playingFirst : {false, true}) {
        SCOPED_TRACE(playingFirst ? "playing" : "idle");
        backs->clear();
        ViewTester tester(screen());
        if (playingFirst) tester.tap(tester.findImage("emoji_happy_hero"));
        tester.tap(tester.findImage("back"));
        // The recorded value is false in both cases, so the view stops the player before it calls
        // the back action.
        EXPECT_EQ(*backs, std::vector<bool>{false}) << "the sound was stopped before the back action ran";
        EXPECT_FALSE(player->isPlaying());
    }
}

TEST_F(EmojiPlayerViewTest, ALongNameShrinksThenIsCutBetweenTheBarsItems) {
    struct Case {
        const char* locale;
        std::string name;
    };
    const Case cases[] = {
        {"en_US.UTF-8", "A very long name for a cat sound that goes on and on"},
        {"ru_RU.UTF-8", "Очень длинное имя для кошачьего звука, которое всё тянется"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.locale);
        quimbel::testing::LocaleScope language{test.locale};
        ViewTester tester(screen(test.name));
        const auto title = tester.findText(displayTitle(test.name));
        ASSERT_TRUE(title);
        const auto layout = testing::layoutOf(title);
        EXPECT_EQ(layout.lineCount(), 1);
        // The title first shrinks to 80% on one line and is then cut off.
        EXPECT_NEAR(layout.scaleFactor(), 0.8, 0.01);
        EXPECT_TRUE(layout.isTruncated());
        // Clear of the back button, and as far from the other edge: centred on the bar.
        const auto back = tester.findImage("back");
        ASSERT_TRUE(back);
        EXPECT_GE(title.frame().minX(), back.frame().maxX());
        // The title may reach no closer to the right edge than the back button's right edge is
        // from the left, which keeps it centred.
        EXPECT_LE(title.frame().maxX(), 393 - back.frame().maxX());
        EXPECT_NEAR(title.frame().midX(), centre.x, 0.01);
        // std::string(test.locale, 2) takes the first two characters, so the files are named "en"
        // and "ru".
        tester.writePNG(testing::screensOutput() / ("emoji_player_long_title_" + std::string(test.locale, 2) + ".png"), 2);
    }
}

}  // namespace
}  // namespace quimbel
