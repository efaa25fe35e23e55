/*
 * Drives PrincipalView, the main screen, through ViewTester: the tab bar's geometry and colours
 * for two bottom insets, the title gated by a configured version, switching between the emoji
 * board and the translator, the player screen hiding the bar, and the overlay layer of settings
 * sheet, info popup and dim with their animations, input capture and Escape handling. Every test
 * creates a MainScreenEnvironment before the view, since the screen reads its registry,
 * notification centre and defaults while it is built. Virtual time passes through advance or
 * runMainActorUntil, and taps, drags, wheel turns and keys go through the tester. The last test
 * puts the screen under an observable flag to check that each showing schedules the reminders
 * again.
 */
#include "shell/principal_view.hpp"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/device_volume.hpp"
#include "concurrency/main_actor.hpp"
#include "concurrency/observable.hpp"
#include "concurrency/transaction.hpp"
#include "events/settings_origin.hpp"
#include "foundation/property_list.hpp"
#include "foundation/user_defaults.hpp"
#include "registry/registry.hpp"
#include "reminders/push_notification_scheduler.hpp"
#include "screen_test_support.hpp"
#include "shell/principal_tab_bar.hpp"
#include "main_screen_environment.hpp"
#include "sys/user_notifications.hpp"
#include "ui/testing.hpp"
#include "ui/ui.hpp"

namespace quimbel {
namespace {

using namespace std::chrono_literals;
using shell_test::MainScreenEnvironment;
using ui::testing::ViewTester;

// Screen size in points, used for the metrics and for the expected geometry.
constexpr double screenWidth = 393;
constexpr double screenHeight = 852;

const graphics::Color barColor = graphics::Color::rgb255(116, 44, 239);
const graphics::Color white = graphics::Color::white();

// A top inset of 59 and the given bottom inset, the other two insets zero.
ui::ScreenMetrics metricsWithBottomInset(double bottom) { return {{screenWidth, screenHeight}, {59, 0, bottom, 0}}; }

// Only writes a picture at scale 2 for people to look at; it checks nothing.
void picture(ViewTester& tester, const std::string& name) {
    tester.writePNG(testing::screensOutput() / ("main_" + name + ".png"), 2);
}

// Samples at scale 2 and, on a mismatch, reports the colour found in 0–255 units.
void expectColor(const graphics::Bitmap& bitmap, graphics::Point point, const graphics::Color& expected,
                 const std::string& what) {
    const auto found = testing::pixelAt(bitmap, point, 2);
    EXPECT_TRUE(testing::colorNear(found, expected))
        << what << " at (" << point.x << ", " << point.y << "): " << found.red * 255 << ", " << found.green * 255
        << ", " << found.blue * 255;
}

TEST(MainScreenTabBar, ItsHeightPaddingRimsAndButtonColoursForEachBottomInset) {
    struct Case {
        double inset;
        double barHeight;
        double bottomPadding;
    };
    // Inset 0 gives a bar of 82 with padding 16, inset 34 a bar of 100 with padding 34; in both
    // cases the buttons are 66 high.
    for (const Case& test : {Case{0, 82, 16}, Case{34, 100, 34}}) {
        SCOPED_TRACE("bottom inset " + std::to_string(test.inset));
        // A fresh environment per case, so nothing from the other inset carries over.
        MainScreenEnvironment main;
        ViewTester tester{PrincipalView(ApplicationMode::basic), metricsWithBottomInset(test.inset)};
        // One second lets the appearance animations finish before anything is measured.
        tester.advance(1);
        EXPECT_DOUBLE_EQ(PrincipalTabBar::height(test.inset), test.barHeight);

        // The button row: 24.5 from each side, B above the bottom edge, sharing the width.
        const auto emoji = tester.findID("emoji-tab-button");
        const auto translator = tester.findID("translator-tab-button");
        ASSERT_TRUE(emoji);
        ASSERT_TRUE(translator);
        EXPECT_NEAR(emoji.frame().minX(), 24.5, 0.01);
        EXPECT_NEAR(translator.frame().maxX(), screenWidth - 24.5, 0.01);
        // With 24.5 at each side and a gap of 8, each button is (393 − 49 − 8) / 2 = 168 wide.
        EXPECT_NEAR(translator.frame().minX() - emoji.frame().maxX(), 8, 0.01);
        EXPECT_NEAR(emoji.frame().width(), translator.frame().width(), 0.01);
        for (const auto& button : {emoji, translator}) {
            EXPECT_NEAR(button.frame().maxY(), screenHeight - test.bottomPadding, 0.01);
            EXPECT_NEAR(button.frame().height(), test.barHeight - test.bottomPadding, 0.01);
        }
        EXPECT_TRUE(tester.findText("Emoji"));
        EXPECT_TRUE(tester.findText("Translate"));
        EXPECT_TRUE(tester.findImage("paw"));
        EXPECT_TRUE(tester.findImage("mic"));

        const auto bitmap = tester.render(2);
        picture(tester, "tab_bar_inset_" + std::to_string(static_cast<int>(test.inset)));
        // The band's top: 770 with no inset, 752 with the inset of 34.
        const double barTop = screenHeight - test.barHeight;
        const double middle = screenWidth / 2;
        // The band with its white rim of 4 at the sides and its rounded top, 32 above the band.
        expectColor(bitmap, {2, barTop + 20}, white, "left rim");
        expectColor(bitmap, {screenWidth - 2, barTop + 20}, white, "right rim");
        expectColor(bitmap, {10, barTop + 20}, barColor, "band");
        // Two points below the rounded top is still rim, six points below is bar colour.
        expectColor(bitmap, {middle, barTop - 32 + 2}, white, "rim of the rounded top");
        expectColor(bitmap, {middle, barTop - 32 + 6}, barColor, "rounded top");
        expectColor(bitmap, {middle, barTop + 4}, barColor, "band beside the buttons");
        // Two points above the rounded top's edge the bar colour must be gone.
        EXPECT_FALSE(testing::colorNear(testing::pixelAt(bitmap, {middle, barTop - 34}, 2), barColor))
            << "the bar ends 32 above the band";

        // The selected (emoji) button is blue on a white rim of 3; the other is pink on the bar.
        struct Look {
            ui::ViewNode button;
            graphics::Color face;
            graphics::Color base;
            graphics::Color rim;
        };
        // Each look samples the face near the button's upper right, the base just above its bottom
        // and its surround 1.5 in from the left edge.
        for (const Look& look :
             {Look{emoji, graphics::Color::rgb255(100, 116, 253), graphics::Color::rgb255(82, 96, 250), white},
              Look{translator, graphics::Color::rgb255(254, 92, 128), graphics::Color::rgb255(254, 72, 114), barColor}}) {
            const auto frame = look.button.frame();
            expectColor(bitmap, {frame.maxX() - 20, frame.minY() + 12}, look.face, "face");
            expectColor(bitmap, {frame.midX() + 30, frame.maxY() - 4.5}, look.base, "base under the face");
            expectColor(bitmap, {frame.minX() + 1.5, frame.midY()}, look.rim, "around the button");
        }
    }
}

TEST(MainScreenTabBar, TheSecondTitleFollowsTheWordingGate) {
    for (const bool locked : {false, true}) {
        SCOPED_TRACE(locked ? "locked" : "open");
        MainScreenEnvironment main;
        // The bundle's short version is 1.0.0 in both cases; only the gate version changes.
        main.env.home.writeInfo({{"CFBundleShortVersionString", "1.0.0"}});
        testing::registerConfig({{"FeatureGateVersion", locked ? "1.0.0" : "2.0.0"}});
        ViewTester tester{PrincipalView(ApplicationMode::basic)};
        tester.advance(1);
        // A gate of 1.0.0 shows "Simulate", a gate of 2.0.0 shows "Translate", never both.
        EXPECT_EQ(static_cast<bool>(tester.findText("Simulate")), locked);
        EXPECT_EQ(static_cast<bool>(tester.findText("Translate")), !locked);
    }
}

TEST(MainScreenTabs, SwitchingBuildsTheOtherTabAfresh) {
    MainScreenEnvironment main;
    ViewTester tester{PrincipalView(ApplicationMode::basic)};
    tester.advance(1);
    // At first: the sound board under the bar, nothing over it.
    ASSERT_TRUE(tester.findText("Sound"));
    EXPECT_FALSE(tester.findText("Share to friends"));
    // The board's presentation is reported once when the screen first appears.
    EXPECT_EQ(main.count("EmojiScreenPresented"), 1);
    picture(tester, "emoji_tab");

    // The board reaches under the status bar and the bottom edge; the bar lies over it.
    const auto board = tester.findKind("ScrollView");
    ASSERT_TRUE(board);
    const auto firstCard = tester.findText("Happy");
    ASSERT_TRUE(firstCard);
    const double cardTop = firstCard.visualFrame().minY();
    // An upward drag of 300 points must move the first card up by more than 100.
    tester.drag({200, 600}, {200, 300});
    tester.advance(1);
    ASSERT_LT(tester.findText("Happy").visualFrame().minY(), cardTop - 100) << "the board scrolled";
    picture(tester, "emoji_tab_scrolled");
    {
        // The board reaches under the title: a card scrolled up there is drawn whole, not cut by
        // a straight line where the safe area begins.
        const auto bitmap = tester.render(2);
        // Text nodes lying wholly between y 10 and 93 (the 59 top inset plus 44, less 10) and left
        // of x 300, that is under the status bar and title.
        const auto labels = tester.root().findAll([](const ui::ViewNode& node) {
            const auto frame = node.visualFrame();
            return node.text() && frame.minY() > 10 && frame.maxY() < 59 + 44 - 10 && frame.maxX() < 300;
        });
        ASSERT_FALSE(labels.empty()) << "a card's name under the title";
        const auto frame = labels.front().visualFrame();
        // Six points left of the label is the card's own white, not a background cut off at the
        // safe area.
        expectColor(bitmap, {frame.minX() - 6, frame.midY()}, white, "the card under the title");
    }

    tester.tap(tester.findID("translator-tab-button"));
    tester.advance(1);
    EXPECT_TRUE(tester.findText("Translator"));
    EXPECT_FALSE(tester.findText("Sound")) << "the board is gone with the tab";
    EXPECT_EQ(main.count("TranslationScreenPresented"), 1);
    picture(tester, "translator_tab");

    tester.tap(tester.findID("emoji-tab-button"));
    tester.advance(1);
    EXPECT_FALSE(tester.findText("Translator"));
    ASSERT_TRUE(tester.findText("Happy"));
    // Back within half a point of the first top: the board does not keep its scroll position
    // across tabs.
    EXPECT_NEAR(tester.findText("Happy").visualFrame().minY(), cardTop, 0.5) << "a fresh board at its top";
    EXPECT_EQ(main.count("EmojiScreenPresented"), 2);

    // Tapping the selected button changes nothing.
    tester.drag({200, 600}, {200, 300});
    tester.advance(1);
    const double scrolled = tester.findText("Happy").visualFrame().minY();
    // Tapping the selected tab neither resets the scroll nor reports another presentation.
    tester.tap(tester.findID("emoji-tab-button"));
    tester.advance(1);
    EXPECT_NEAR(tester.findText("Happy").visualFrame().minY(), scrolled, 0.5);
    EXPECT_EQ(main.count("EmojiScreenPresented"), 2);
}

TEST(MainScreenTabs, ThePlayerScreenHidesTheBarUntilTheBoardReturns) {
    MainScreenEnvironment main;
    ViewTester tester{PrincipalView(ApplicationMode::basic)};
    tester.advance(1);
    // Tapping a card opens its player screen, which has a back image and no tab bar.
    tester.tap(tester.findText("Happy"));
    tester.advance(1);
    ASSERT_TRUE(tester.findImage("back")) << "the player screen";
    EXPECT_FALSE(tester.findID("emoji-tab-button"));
    EXPECT_FALSE(tester.findText("Emoji"));
    picture(tester, "player_without_bar");

    tester.tap(tester.findImage("back"));
    tester.advance(1);
    EXPECT_TRUE(tester.findText("Sound"));
    EXPECT_TRUE(tester.findID("emoji-tab-button"));
}

// The translator screen keeps to the safe area; its lowest button must end above the bar's
// rounded top, so it is seen whole and a tap on it reaches it. Each workflow has its screen.
TEST(MainScreenTabs, TheTranslatorsButtonsStayAboveTheBar) {
    // Both workflows at both insets, four cases in all.
    for (const ApplicationMode mode : {ApplicationMode::basic, ApplicationMode::advanced})
    for (const double inset : {0.0, 34.0}) {
        SCOPED_TRACE(std::string(mode.name()) + ", bottom inset " + std::to_string(inset));
        MainScreenEnvironment main;
        ViewTester tester{PrincipalView(mode), metricsWithBottomInset(inset)};
        tester.advance(1);
        tester.tap(tester.findID("translator-tab-button"));
        tester.advance(1);
        const auto microphone = tester.findImage("mic_button");
        ASSERT_TRUE(microphone);
        // barReach is the lowest y the screen's content may reach without going under the bar and
        // its rounded top.
        const double barReach = screenHeight - PrincipalTabBar::coveredHeight(inset);
        EXPECT_LE(microphone.visualFrame().maxY(), barReach)
            << "the microphone button ends at " << microphone.visualFrame().maxY() << ", the bar begins at " << barReach;
        picture(tester, std::string("translator_tab_") + std::string(mode.name()) + "_inset_" +
                            std::to_string(static_cast<int>(inset)));
        // The refresh button appears only in the advanced workflow's screen; only the basic one
        // goes on to record.
        EXPECT_EQ(static_cast<bool>(tester.findImage("refresh_button")), mode == ApplicationMode::advanced) << "the screen of the workflow";
        if (mode == ApplicationMode::advanced) continue;

        // The button takes its tap: the recording starts, and its stop button stays clear too.
        tester.tap(microphone);
        // Recording starts asynchronously, so the tester settles and looks for the stop button
        // until it appears or 15 seconds pass.
        ASSERT_TRUE(testing::runMainActorUntil([&] {
            tester.settle();
            return static_cast<bool>(tester.findImage("stop_button"));
        }, 15s));
        EXPECT_LE(tester.findImage("stop_button").visualFrame().maxY(), barReach);
    }
}

TEST(MainScreenTabs, LeavingTheTranslatorWhileItRecordsDiscardsTheRecording) {
    MainScreenEnvironment main;
    ViewTester tester{PrincipalView(ApplicationMode::basic)};
    tester.advance(1);
    tester.tap(tester.findID("translator-tab-button"));
    tester.advance(1);
    tester.tap(tester.findImage("mic_button"));
    ASSERT_TRUE(testing::runMainActorUntil([&] {
        tester.settle();
        return static_cast<bool>(tester.findImage("stop_button"));
    }, 15s)) << "recording";

    tester.tap(tester.findID("emoji-tab-button"));
    tester.advance(1);
    EXPECT_TRUE(tester.findText("Sound"));
    // Events are cleared after leaving the tab, so only those that come later are checked.
    main.env.events->clear();
    // Time a recording would need to end and answer passes with nothing of it reported.
    tester.advance(30);
    concurrency::MainActor::shared().runUntilIdle();
    // No event whose name contains "Translation" may appear.
    for (const auto& name : main.env.events->names()) EXPECT_EQ(name.find("Translation"), std::string::npos) << name;

    tester.tap(tester.findID("translator-tab-button"));
    tester.advance(1);
    // The translator tab comes back idle, with the microphone and no stop button.
    EXPECT_TRUE(tester.findImage("mic_button")) << "a new screen, idle";
    EXPECT_FALSE(tester.findImage("stop_button"));
}

// The overlay layer through its states: closed → settings sheet → info popup → settings sheet
// → closed, from each tab's settings button, with the dim taking taps without acting.
TEST(MainScreenOverlays, SettingsSheetInfoPopupAndBackFromBothTabs) {
    struct Case {
        bool translatorTab;
        SettingsOrigin origin;
    };
    // Each tab's settings button reports its own origin.
    for (const Case& test : {Case{false, SettingsOrigin::emojiBarButton}, Case{true, SettingsOrigin::translatorBarButton}}) {
        const std::string origin(rawValue(test.origin));
        SCOPED_TRACE(origin);
        MainScreenEnvironment main;
        ViewTester tester{PrincipalView(ApplicationMode::basic)};
        tester.advance(1);
        if (test.translatorTab) {
            tester.tap(tester.findID("translator-tab-button"));
            tester.advance(1);
        }
        EXPECT_FALSE(tester.findText("Share to friends")) << "closed";

        tester.tap(tester.findImage("settings"));
        tester.advance(1);
        ASSERT_TRUE(tester.findText("Share to friends")) << "settings sheet";
        // The sheet's opening is reported with the origin of the button that opened it.
        EXPECT_EQ(main.lastOrigin(), origin);
        picture(tester, "settings_from_" + origin);

        // The dim over the rest takes the tap and nothing happens: no card, no tab button.
        main.env.events->clear();
        // One tap at a spot over the dim and one where the other tab's button lies beneath it.
        tester.tap(ui::Point{30, 120});
        tester.tap(tester.findID(test.translatorTab ? "emoji-tab-button" : "translator-tab-button").visualCenter());
        tester.advance(1);
        EXPECT_TRUE(tester.findText("Share to friends"));
        // Neither tap may report anything or change the tab.
        EXPECT_TRUE(main.env.events->names().empty());
        EXPECT_EQ(static_cast<bool>(tester.findText("Translator")), test.translatorTab) << "the tab stays";

        tester.tap(tester.findText("How to use?"));
        tester.advance(1);
        EXPECT_FALSE(tester.findText("Share to friends")) << "info popup";
        ASSERT_TRUE(tester.findText("OK"));
        picture(tester, "info_from_" + origin);

        tester.tap(tester.findText("OK"));
        tester.advance(1);
        // Closing the popup with OK brings the sheet back, still with the same origin.
        EXPECT_TRUE(tester.findText("Share to friends")) << "the settings sheet returns";
        EXPECT_EQ(main.lastOrigin(), origin);

        tester.tap(tester.findImage("settings_close"));
        tester.advance(1);
        EXPECT_FALSE(tester.findText("Share to friends")) << "closed";
        EXPECT_FALSE(tester.findText("OK"));
    }
}

TEST(MainScreenOverlays, AnInfoTextWithoutSettingsWaitsForASettingsButton) {
    MainScreenEnvironment main;
    PrincipalView screen(ApplicationMode::basic);
    // The overlay state starts with no sheet and an info text; nothing shows until the settings
    // button is tapped, and then the popup opens in the sheet's place.
    screen.overlays = ui::State<Overlays>(Overlays{std::nullopt, "Waiting text"});
    ViewTester tester{screen};
    tester.advance(1);
    EXPECT_FALSE(tester.findText("Waiting text"));
    EXPECT_FALSE(tester.findText("OK"));
    EXPECT_TRUE(tester.findID("emoji-tab-button")) << "nothing over the screen";

    tester.tap(tester.findImage("settings"));
    tester.advance(1);
    EXPECT_TRUE(tester.findText("Waiting text")) << "the info popup in the sheet's place";
    EXPECT_FALSE(tester.findText("Share to friends"));
    tester.tap(tester.findText("OK"));
    tester.advance(1);
    // OK on that popup leads to the settings sheet.
    EXPECT_TRUE(tester.findText("Share to friends"));
}

// The sheet and the popup scale and fade at once as they come and go, also when they take each
// other's place; the dim over the whole screen only fades, when the layer comes and goes.
TEST(MainScreenOverlays, TheCardsScaleAndFadeAndTheDimFades) {
    MainScreenEnvironment main;
    ViewTester tester{PrincipalView(ApplicationMode::basic)};
    tester.advance(1);
    struct Step {
        const char* name;
        std::function<ui::ViewNode()> control;
        const char* entering;  // the card that comes, if any
        const char* leaving;   // the card that goes, if any
    };
    // Each step taps a control and names the card that comes and the card that goes; a null means
    // none.
    const Step steps[] = {
        {"open", [&] { return tester.findImage("settings"); }, "settings-sheet", nullptr},
        {"help", [&] { return tester.findText("How to use?"); }, "info-panel", "settings-sheet"},
        {"back", [&] { return tester.findText("OK"); }, "settings-sheet", "info-panel"},
        {"close", [&] { return tester.findImage("settings_close"); }, nullptr, "settings-sheet"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        tester.tap(step.control());
        // Half of the default animation's duration leaves each card half way through its change.
        tester.advance(concurrency::Animation::defaultAnimation().duration / 2);
        for (const char* id : {step.entering, step.leaving}) {
            if (!id) continue;
            const auto card = tester.findID(id);
            ASSERT_TRUE(card) << id;
            // Half way, a card is between 10% and 90% of its width, scaled about its own centre,
            // and partly transparent.
            EXPECT_LT(card.visualFrame().width(), card.frame().width() * 0.9) << id << " is smaller";
            EXPECT_GT(card.visualFrame().width(), card.frame().width() * 0.1) << id;
            EXPECT_NEAR(card.visualCenter().x, card.frame().midX(), 0.5) << id << " about its centre";
            EXPECT_GT(card.opacity(), 0.1) << id;
            EXPECT_LT(card.opacity(), 0.9) << id;
        }
        const auto dim = tester.findID("overlay-dim");
        ASSERT_TRUE(dim);
        EXPECT_TRUE(ui::testing::rectNear(dim.visualFrame(), dim.frame())) << "never scaled";
        // The dim fades only when the layer itself opens or closes, that is when a step has no
        // entering or no leaving card.
        if (!step.entering || !step.leaving) {
            EXPECT_LT(dim.opacity(), 0.9) << "the dim fades with the layer";
        } else {
            EXPECT_DOUBLE_EQ(dim.opacity(), 1) << "the dim stays while the cards change places";
        }
        if (std::string(step.name) == "open") picture(tester, "settings_opening_half_way");
        tester.advance(1);
        // Once settled, the entering card is at full size and fully opaque.
        if (!step.entering) continue;
        const auto card = tester.findID(step.entering);
        EXPECT_TRUE(ui::testing::rectNear(card.visualFrame(), card.frame()));
        EXPECT_DOUBLE_EQ(card.opacity(), 1);
    }
    // After the close step the dim leaves the tree.
    EXPECT_FALSE(tester.findID("overlay-dim"));
}

// The dim and the cards take every drag and wheel turn meant for the board below; the info
// popup's long text scrolls under the wheel.
TEST(MainScreenOverlays, TheBoardBelowStaysWhileTheOverlayTakesDragsAndWheelTurns) {
    MainScreenEnvironment main;
    ViewTester tester{PrincipalView(ApplicationMode::basic)};
    tester.advance(1);
    // The first card's top shows whether the board below moved.
    const auto boardTop = [&] { return tester.findText("Happy").visualFrame().minY(); };
    const double top = boardTop();
    const auto scrollAt = [&](ui::Point point) {
        // Ten wheel turns of 40 each, then an upward drag of 200, all at one point.
        for (int turn = 0; turn < 10; ++turn) tester.screen().scrollWheel(point, 0, 40);
        tester.drag(point, {point.x, point.y - 200});
        tester.advance(1);
    };
    // A point over the dim, away from the sheet and popup.
    const ui::Point overTheDim{30, 700};

    tester.tap(tester.findImage("settings"));
    tester.advance(1);
    scrollAt(overTheDim);
    scrollAt(tester.findText("Share to friends").visualCenter());
    EXPECT_NEAR(boardTop(), top, 0.5) << "under the settings sheet";

    tester.tap(tester.findText("How to use?"));
    tester.advance(1);
    // Looked up afresh at each call, so the text's current position is read after each scroll.
    const auto helpText = [&] { return tester.findID("info-panel").findKind("ScrollView").findKind("Text"); };
    const ui::Rect area = tester.findID("info-panel").findKind("ScrollView").visualFrame();
    // The help text must be taller than its scroll area for the wheel to move it.
    ASSERT_GT(helpText().frame().height(), area.height()) << "the help text is longer than its area";
    const double textTop = helpText().visualFrame().minY();
    for (int turn = 0; turn < 20; ++turn) tester.screen().scrollWheel(area.center(), 0, 40);
    tester.advance(1);
    EXPECT_LT(helpText().visualFrame().minY(), textTop - 10) << "the text scrolled";
    // Wheel turns past the end of the text must not pass on to the board.
    scrollAt(overTheDim);
    EXPECT_NEAR(boardTop(), top, 0.5) << "under the info popup, also past the end of its text";
    picture(tester, "info_scrolled");
}

// Escape closes the info popup back to the settings sheet, then the sheet; with nothing open it
// does nothing.
TEST(MainScreenOverlays, EscapeClosesThePopupThenTheSheet) {
    MainScreenEnvironment main;
    ViewTester tester{PrincipalView(ApplicationMode::basic)};
    tester.advance(1);
    // Each Escape is followed by a second of virtual time for the change to finish.
    const auto escape = [&] {
        tester.screen().keyDown(ui::Key::escape);
        tester.advance(1);
    };
    tester.tap(tester.findImage("settings"));
    tester.advance(1);
    tester.tap(tester.findText("How to use?"));
    tester.advance(1);
    ASSERT_TRUE(tester.findText("OK"));
    escape();
    EXPECT_FALSE(tester.findText("OK"));
    EXPECT_TRUE(tester.findText("Share to friends")) << "back to the sheet";
    escape();
    EXPECT_FALSE(tester.findText("Share to friends")) << "closed";
    // A third Escape with nothing open must leave the board and tab bar as they are.
    escape();
    EXPECT_TRUE(tester.findText("Sound")) << "the board stays";
    EXPECT_TRUE(tester.findID("emoji-tab-button"));
}

// Shows the main screen while `shown` is true.
struct Shown final : concurrency::ObservableObject {
    concurrency::Published<bool> value{*this, true};
};
struct MainScreenHost {
    ui::ObservedObject<Shown> shown;
    // While the flag is false the screen is out of the tree; setting it true builds a new one.
    ui::View body() const { return ui::If(shown->value.get(), PrincipalView(ApplicationMode::basic)); }
};

TEST(MainScreenReminders, EachShowingSetsTheRemindersUpAgain) {
    MainScreenEnvironment main;
    // True when a pending notification request has the instant kind's identifier.
    const auto instantPending = [&main] {
        for (const auto& pending : main.center->pendingNotificationRequests()) {
            if (pending.request.identifier == requestIdentifier(NotificationKind::instant)) return true;
        }
        return false;
    };
    auto shown = std::make_shared<Shown>();
    ViewTester tester{MainScreenHost{shown}};
    EXPECT_TRUE(testing::runMainActorUntil(instantPending, 15s)) << "set up at the first showing";

    shown->value = false;
    tester.advance(1);
    // Pending requests are cleared only after the screen is gone, so one found later must come
    // from the next showing.
    main.center->removeAllPendingNotificationRequests();
    tester.advance(1);
    EXPECT_FALSE(instantPending()) << "nothing while the screen is away";

    shown->value = true;
    tester.advance(1);
    EXPECT_TRUE(testing::runMainActorUntil(instantPending, 15s)) << "set up again at the next showing";
}

}  // namespace
}  // namespace quimbel
