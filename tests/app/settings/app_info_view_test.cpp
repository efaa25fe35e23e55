/*
 * Tests the settings sheet's app info view: its controls report analytics with the sheet's origin,
 * open links read from the Info dictionary, share the app link and show help text chosen by the
 * feature gate. The tests also check how the sheet closes, where it lays out its parts and how its
 * titles are localised. SettingsHost renders SettingsOverlayView through a binding and an openURL
 * handler that both write to a HostLog. The test holds the same HostLog, so after each tap it can
 * read the URLs opened, the latest overlay state and the animation of each dismissal.
 * ScreenServices supplies recording analytics, configuration and the Info dictionary for every
 * case.
 */
#include "settings/app_info_view.hpp"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "concurrency/transaction.hpp"
#include "foundation/logger.hpp"
#include "screen_services.hpp"
#include "screen_test_support.hpp"
#include "settings/settings_overlay_view.hpp"
#include "ui/testing.hpp"
#include "ui/ui.hpp"

namespace quimbel {
namespace {

using testing::LocaleScope;
using ui::testing::rectNear;
using ui::testing::ViewTester;

// The Info dictionary the sheet reads its links from; tests that break a link start from a copy of
// it.
const foundation::PropertyListDictionary links{
    {"LinkApp", foundation::PropertyListValue(std::string("https://quimbel.example/app"))},
    {"LinkFeedback", foundation::PropertyListValue(std::string("https://quimbel.example/feedback"))},
    {"LinkPrivacy", foundation::PropertyListValue(std::string("https://quimbel.example/privacy"))},
    {"LinkRate", foundation::PropertyListValue(std::string("https://quimbel.example/rate"))},
    {"LinkTermsOfUse", foundation::PropertyListValue(std::string("https://quimbel.example/terms"))},
};

// Help text the popup shows when the wording gate is open.
const std::string openHelp =
    "Have even more fun with your pet!\n"
    "Quimbel lets you talk to your cat in their language and see how they react.\n"
    "You can use cool pet sounds to show how you’re feeling and watch how your pet responds. \n"
    "It’s like a translator for you and your furry friend!\n"
    "Try it out and enjoy playing with your pet in a whole new way!";
// Help text shown while the gate is locked; it differs from openHelp in its second and fourth
// lines.
const std::string lockedHelp =
    "Have even more fun with your pet!\n"
    "Quimbel lets you interact with your cat in a playful manner.\n"
    "You can use cool pet sounds to show how you’re feeling and watch how your pet responds.\n"
    "It’s like a new toy for you and your furry friend!\n"
    "Try it out and enjoy playing with your pet in a whole new way!";

// What the sheet does outside itself: the URLs it opens, the overlay state it leaves, and the
// transactions its dismissals ran in.
struct HostLog {
    // Absolute strings of every URL passed to the environment's openURL, in order.
    std::vector<std::string> opened;
    // Copy of the overlay state taken at the host's latest render.
    Overlays overlays;
    // One entry for each write that took the settings overlay from set to cleared, holding that
    // transaction's animation; nullopt means the write ran without one.
    std::vector<std::optional<concurrency::Animation>> settingsCleared;
};

// A screen with a settings button's overlay, as the main screen lays it out, opened from `origin`.
struct SettingsHost {
    // Starts with the settings overlay opened from origin and no info panel.
    SettingsHost(std::shared_ptr<HostLog> log, SettingsOrigin origin)
        : log(std::move(log)), overlays(Overlays{origin, std::nullopt}) {}

    std::shared_ptr<HostLog> log;
    ui::State<Overlays> overlays;

    ui::View body() const {
        const auto log = this->log;
        // Taken on every render, so after a tap and a re-render the log shows the state the sheet
        // left.
        log->overlays = *overlays;
        const auto state = overlays;
        const auto recorded = ui::Binding<Overlays>([state] { return state.get(); },
                                                    [state, log](Overlays value) {
                                                        if (state->settings && !value.settings) {
                                                            log->settingsCleared.push_back(
                                                                concurrency::currentTransaction().animation);
                                                        }
                                                        state.set(std::move(value));
                                                    });
        // The ZStack draws a full-screen colour behind the overlay; openURL is replaced so links
        // are logged, not opened.
        return ui::ZStack({ui::Color::rgb255(40, 24, 90).ignoresSafeArea(), SettingsOverlayView{recorded}})
            .environment([log](ui::Environment& environment) {
                environment.openURL = [log](const foundation::URL& url) { log->opened.push_back(url.absoluteString()); };
            });
    }
};

common::AnalyticsEvent settingsEvent(const std::string& name, SettingsOrigin origin) {
    // Expected event with only the origin parameter; the two trailing fields are nullopt, as the
    // sheet's events are compared whole.
    return {name, common::AnalyticsParams{{"origin", std::string(rawValue(origin))}}, std::nullopt, std::nullopt};
}

class AppInfoViewTest : public ::testing::Test {
protected:
    // Installs the links before any test builds a host, so every control has a valid URL unless a
    // test replaces them.
    AppInfoViewTest() { services.setInfo(links); }

    LocaleScope locale{"en_US.UTF-8"};
    testing::ScreenServices services;
    foundation::LogCapture logs;
    std::shared_ptr<HostLog> log = std::make_shared<HostLog>();
};

// Runs twelve cases, six controls from each of two origins, each with cleared analytics, a fresh
// log and a new host. Building the host already sends SettingsPresented, and a tap must add
// exactly one event with the same origin.
TEST_F(AppInfoViewTest, EveryControlReportsItsOriginThenActs) {
    struct Control {
        const char* text;
        const char* event;
        std::optional<std::string> opens;
    };
    const Control controls[] = {
        {"Rate us", "SettingsRateUsPressed", "https://quimbel.example/rate"},
        {"Feedback", "SettingsFeedbackPressed", "https://quimbel.example/feedback"},
        {"Terms", "SettingsTermsPressed", "https://quimbel.example/terms"},
        {"Privacy", "SettingsPrivacyPressed", "https://quimbel.example/privacy"},
        {"How to use?", "SettingsHowToUsePressed", std::nullopt},
        {"Share to friends", "SettingsShareToFriendsPressed", std::nullopt},
    };
    for (const auto origin : {SettingsOrigin::emojiBarButton, SettingsOrigin::translatorBarButton}) {
        for (const auto& control : controls) {
            SCOPED_TRACE(std::string(control.text) + " from " + std::string(rawValue(origin)));
            services.analytics().clear();
            log = std::make_shared<HostLog>();
            ViewTester tester{SettingsHost(log, origin)};
            EXPECT_EQ(services.events(), std::vector{settingsEvent("SettingsPresented", origin)});

            tester.tap(tester.findText(control.text));
            // Advancing 0.4 seconds lets the tap's transition settle before the screen is
            // inspected.
            tester.advance(0.4);
            EXPECT_EQ(services.events(),
                      (std::vector{settingsEvent("SettingsPresented", origin), settingsEvent(control.event, origin)}));
            EXPECT_EQ(log->opened, control.opens ? std::vector{*control.opens} : std::vector<std::string>{});
            // The sheet stays open behind what the control opened.
            EXPECT_EQ(log->overlays.settings, origin);
            const std::string text = control.text;
            if (text == "How to use?") {
                EXPECT_EQ(log->overlays.infoPanel, openHelp);
                EXPECT_TRUE(tester.findText(openHelp)) << "the info popup shows the help text";
                EXPECT_FALSE(tester.findText("Share to friends")) << "in the sheet's place";
                // Closing the popup brings the sheet back, which reports itself again.
                tester.tap(tester.findText("OK"));
                tester.advance(0.4);
                EXPECT_TRUE(tester.findText("Share to friends"));
                // Only the newest event is checked, since reopening the sheet appends a second
                // SettingsPresented.
                EXPECT_EQ(services.events().back(), settingsEvent("SettingsPresented", origin));
            } else {
                EXPECT_EQ(log->overlays.infoPanel, std::nullopt);
            }
            if (text == "Share to friends") {
                // Only the share control presents a layer; every other control must leave the
                // presented layers empty.
                ASSERT_EQ(tester.screen().presentedLayers().size(), 1u);
                EXPECT_TRUE(tester.screen().presentedLayers().front().findText("https://quimbel.example/app"))
                    << "the share sheet offers the app link";
            } else {
                EXPECT_TRUE(tester.screen().presentedLayers().empty());
            }
        }
    }
}

TEST_F(AppInfoViewTest, TheAppLinkIsSharedWithItsSubject) {
    // Reads the Info dictionary's LinkApp; the subject follows the locale active at the call.
    const auto share = AppInfoView::appShare();
    ASSERT_TRUE(share);
    EXPECT_EQ(std::get<foundation::URL>(share->item()).absoluteString(), "https://quimbel.example/app");
    EXPECT_EQ(share->subject(), "Try to talk with your cat using Quimbel! 😺");
    {
        LocaleScope russian("ru_RU.UTF-8");
        EXPECT_EQ(AppInfoView::appShare()->subject(), "Попробуйте поговорить со своей кошкой с помощью Квимбел! 😺");
    }

    // Cancelling the share sheet returns to the settings sheet, which can share again.
    ViewTester tester{SettingsHost(log, SettingsOrigin::emojiBarButton)};
    // Round 1 closes the share sheet with its Close button and round 2 with Escape; each round
    // must still find the settings sheet and its share row, so the count of share events ends at
    // two.
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        tester.tap(tester.findText("Share to friends"));
        tester.advance(0.4);
        ASSERT_EQ(tester.screen().presentedLayers().size(), 1u);
        if (round == 1) tester.writePNG(testing::screensOutput() / "settings_share_sheet_en.png", 2);
        // Closed by its button, then by Escape, which leaves the settings sheet open.
        if (round == 1) {
            tester.tap(tester.findText("Close"));
        } else {
            tester.screen().keyDown(ui::Key::escape);
        }
        tester.advance(0.6);
        EXPECT_TRUE(tester.screen().presentedLayers().empty());
        EXPECT_TRUE(tester.findText("Share to friends"));
    }
    const auto names = services.eventNames();
    EXPECT_EQ(std::count(names.begin(), names.end(), "SettingsShareToFriendsPressed"), 2);
}

// Each case either removes LinkRate and LinkApp or replaces both with an unusable value: an
// integer, text with no URL, or empty text.
TEST_F(AppInfoViewTest, ABadLinkIsReportedAndOpensNothing) {
    struct Case {
        const char* name;
        std::optional<foundation::PropertyListValue> value;
    };
    const Case cases[] = {
        {"missing", std::nullopt},
        {"not text", foundation::PropertyListValue(std::int64_t{42})},
        {"no URL", foundation::PropertyListValue(std::string("quimbel rate page"))},
        {"empty", foundation::PropertyListValue(std::string())},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        auto info = links;
        info.erase("LinkRate");
        info.erase("LinkApp");
        if (test.value) {
            info.emplace("LinkRate", *test.value);
            info.emplace("LinkApp", *test.value);
        }
        services.setInfo(info);
        services.analytics().clear();
        logs.clear();
        log = std::make_shared<HostLog>();
        ViewTester tester{SettingsHost(log, SettingsOrigin::translatorBarButton)};

        // Both taps still send their events, but nothing opens, no share sheet appears and the two
        // bad links give two messages under "Settings".
        tester.tap(tester.findText("Rate us"));
        tester.tap(tester.findText("Share to friends"));
        tester.advance(0.4);
        EXPECT_EQ(services.eventNames(),
                  (std::vector<std::string>{"SettingsPresented", "SettingsRateUsPressed", "SettingsShareToFriendsPressed"}));
        EXPECT_TRUE(log->opened.empty());
        EXPECT_TRUE(tester.screen().presentedLayers().empty()) << "no share sheet without a link";
        EXPECT_EQ(logs.messages("Settings").size(), 2u) << "each bad link is logged";

        // Once the link is there, the next tap shares it.
        services.setInfo(links);
        tester.tap(tester.findText("Share to friends"));
        tester.advance(0.4);
        EXPECT_EQ(tester.screen().presentedLayers().size(), 1u);
    }
}

TEST_F(AppInfoViewTest, TheHelpTextFollowsTheGate) {
    for (const bool locked : {true, false}) {
        SCOPED_TRACE(locked ? "locked" : "open");
        // The shipped bundle's version is "1.0.0", so a gate of "1.0.0" locks the wording and
        // "2.0" leaves it open.
        services.setConfig({{"FeatureGateVersion", locked ? "1.0.0" : "2.0"}});
        log = std::make_shared<HostLog>();
        ViewTester tester{SettingsHost(log, SettingsOrigin::emojiBarButton)};
        tester.tap(tester.findText("How to use?"));
        // Checked before advancing: the tap sets the info panel's text at once.
        EXPECT_EQ(log->overlays.infoPanel, locked ? lockedHelp : openHelp);
        tester.advance(0.4);
        if (locked) tester.writePNG(testing::screensOutput() / "settings_how_to_use_en.png", 2);

        LocaleScope inRussian("ru_RU.UTF-8");
        const std::string russian = AppInfoView::helpText(locked);
        EXPECT_NE(russian, locked ? lockedHelp : openHelp) << "translated";
        // Four line breaks mean five lines, the same count as the English texts.
        EXPECT_EQ(std::count(russian.begin(), russian.end(), '\n'), 4) << "five lines";
    }
}

TEST_F(AppInfoViewTest, TheCloseButtonAndEscapeReportNothingAndCloseAnimated) {
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "close button");
        auto host = std::make_shared<HostLog>();
        services.analytics().clear();
        ViewTester tester{SettingsHost(host, SettingsOrigin::emojiBarButton)};
        if (escape) {
            tester.screen().keyDown(ui::Key::escape);
        } else {
            tester.tap(tester.findImage("settings_close"));
        }
        // Exactly one clearing write, made with the default animation, and no event beyond the one
        // sent when the sheet was presented.
        EXPECT_EQ(host->settingsCleared, (std::vector<std::optional<concurrency::Animation>>{
                                            concurrency::Animation::defaultAnimation()}));
        EXPECT_EQ(host->overlays.settings, std::nullopt);
        EXPECT_EQ(services.eventNames(), std::vector<std::string>{"SettingsPresented"});
        tester.advance(0.4);
        EXPECT_FALSE(tester.findText("Settings"));
    }
}

TEST_F(AppInfoViewTest, SheetLayout) {
    struct Case {
        const char* locale;
        const char* ribbon;
        const char* firstRow;
    };
    for (const Case& test : {Case{"en_US.UTF-8", "Settings", "How to use?"}, Case{"ru_RU.UTF-8", "Настройки", "Как пользоваться?"}}) {
        SCOPED_TRACE(test.locale);
        LocaleScope scope(test.locale);
        ViewTester tester{SettingsHost(log, SettingsOrigin::emojiBarButton)};
        // Two-letter language code used in the image name, for example "ru" from "ru_RU.UTF-8".
        const std::string language = std::string(test.locale).substr(0, 2);
        tester.writePNG(testing::screensOutput() / ("settings_sheet_" + language + ".png"), 2);

        // The card: 287 × 418, centred in the safe area.
        const auto sheet = tester.findKind("AppInfoView");
        ASSERT_TRUE(sheet);
        const ui::Rect card = sheet.frame();
        // With a 393 × 852 screen and safe insets of 59 at the top and 34 at the bottom, the card
        // sits at x = 53 and y = 59 + 341 / 2 = 229.5.
        EXPECT_TRUE(rectNear(card, {(393 - 287) / 2.0, 59 + (852 - 59 - 34 - 418) / 2.0, 287, 418}));

        // Four rims 254.38 × 56.38 spaced 11.62, from 52 below the card's top; the buttons
        // 113 × 46, 13.74 apart, 15.62 below the rows.
        const auto rims = tester.root().findAll([](const ui::ViewNode& node) {
            // Rims are told apart from other shapes by their width alone, within 0.01.
            return node.kind() == "Shape" && std::abs(node.frame().width() - 254.38) < 0.01;
        });
        ASSERT_EQ(rims.size(), 4u);
        for (std::size_t index = 0; index < rims.size(); ++index) {
            // Row index i starts 52 + i × 68 below the card's top, so the fourth rim's top is 256
            // below it.
            EXPECT_TRUE(rectNear(rims[index].visualFrame(),
                                 {card.midX() - 254.38 / 2, card.minY() + 52 + index * (56.38 + 11.62), 254.38, 56.38}));
        }
        const auto buttons = tester.root().findAll([](const ui::ViewNode& node) {
            return node.kind() == "AppButton";
        });
        ASSERT_EQ(buttons.size(), 2u);
        const double buttonsTop = rims.back().visualFrame().maxY() + 15.62;
        // With the card's midX at 196.5, the left button starts at 196.5 − 113 − 6.87 = 76.63 and
        // the right one at 203.37.
        EXPECT_TRUE(rectNear(buttons[0].visualFrame(), {card.midX() - 113 - 13.74 / 2, buttonsTop, 113, 46}));
        EXPECT_TRUE(rectNear(buttons[1].visualFrame(), {card.midX() + 13.74 / 2, buttonsTop, 113, 46}));

        // Icons at the rows' leading side, titles right after them.
        const auto icon = tester.findImage("settings_question");
        const auto row = tester.findText(test.firstRow);
        ASSERT_TRUE(icon);
        ASSERT_TRUE(row);
        // The icon column starts 114 left of the card's centre: 82.5 for the centred card.
        EXPECT_NEAR(icon.visualFrame().minX(), card.midX() - 228 / 2.0, 0.01);
        EXPECT_NEAR(row.visualFrame().minX(), icon.visualFrame().maxX() + 8, 0.01);

        // The close button at the card's top-right corner, moved by (3, −6); the ribbon above
        // the card and its title over the ribbon's unmoved frame.
        const ui::Rect close = tester.findImage("settings_close").visualFrame();
        EXPECT_NEAR(close.maxX(), card.maxX() + 3, 0.01);
        EXPECT_NEAR(close.minY(), card.minY() - 6, 0.01);
        const ui::Rect ribbon = tester.findImage("settings_ribbon").visualFrame();
        EXPECT_NEAR(ribbon.midX(), card.midX(), 0.01);
        EXPECT_NEAR(ribbon.minY(), card.minY() - 35, 0.01);
        const auto title = tester.findText(test.ribbon);
        ASSERT_TRUE(title);
        EXPECT_NEAR(title.visualFrame().minY(), card.minY() - 16.96, 0.01);
        // The ribbon title must fit within 161.75 in both languages.
        EXPECT_LE(title.frame().width(), 161.75 + 0.01);
    }
}

TEST_F(AppInfoViewTest, RowTitlesFollowTheTitleRuleButNotTheRibbon) {
    // The process id in the folder name keeps concurrent test runs from sharing catalogues.
    const auto folder = std::filesystem::temp_directory_path() / ("quimbel-settings-texts-" + std::to_string(::getpid()));
    testing::writeCatalogue(folder / "fr" / "LC_MESSAGES" / "quimbel.mo",
                            {{"Rate us", "Évaluez-nous"}, {"Settings", "Réglages"}});
    testing::writeCatalogue(folder / "ru" / "LC_MESSAGES" / "quimbel.mo",
                            {{"Rate us", "Оцените нас ещё"}, {"Settings", "Настройки"}});
    struct Case {
        const char* locale;
        const char* row;
        const char* ribbon;
    };
    // The French row is expected with its leading É turned into E while the ribbon keeps Réglages;
    // the Russian row keeps its text unchanged.
    for (const Case& test : {Case{"fr_FR.UTF-8", "Evaluez-nous", "Réglages"},
                             Case{"ru_RU.UTF-8", "Оцените нас ещё", "Настройки"}}) {
        SCOPED_TRACE(test.locale);
        LocaleScope scope(test.locale, folder);
        ViewTester tester{SettingsHost(log, SettingsOrigin::emojiBarButton)};
        EXPECT_TRUE(tester.findText(test.row));
        EXPECT_TRUE(tester.findText(test.ribbon));
    }
    // Reached after every case because the loop uses only non-fatal checks.
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace quimbel
