/*
 * Drives the whole introduction through ViewTester inside a small host that counts review requests
 * and finishes. The tests cover page reporting, the last page's review-then-finish order, the
 * delayed tracking request, the placement of the dots and button, and a swipe caught half way.
 * Each test gets an English locale, screen services that grant permissions and record analytics
 * events, and a capture of log lines. Tracking answers are read from the Introduction log
 * category. Pages are moved by tapping Continue or dragging 210 points, then waiting 0.4 s for the
 * transition.
 */
#include "introduction/introduction_view.hpp"

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/logger.hpp"
#include "foundation/user_defaults.hpp"
#include "screen_services.hpp"
#include "screen_test_support.hpp"
#include "sys/permissions.hpp"
#include "ui/testing.hpp"
#include "ui/ui.hpp"

namespace quimbel {
namespace {

using namespace std::chrono_literals;
using testing::colorNear;
using testing::pixelAt;
using ui::testing::rectNear;
using ui::testing::ViewTester;

// In page order, so an index here is the page number counted from 0.
const char* const pageTitles[] = {"Welcome to Quimbel", "Talk to your cat", "Explore cat emoji", "Help us become better"};

// An onboarding page event as the introduction reports it: the name, no parameters, no screen, and
// the step with its 1-based order.
common::AnalyticsEvent pageEvent(const std::string& name, const std::string& step, std::uint64_t order) {
    return {name, std::nullopt, std::nullopt, common::AnalyticsEvent::Onboarding{step, order}};
}

// What the introduction hands its host: review requests and the finish.
struct HostLog {
    // Held through a shared_ptr, so copies of the host and the closures built in body all count
    // into one place.
    int reviews = 0;
    int finishes = 0;
};

// The introduction as the root view shows it, with a review action that counts, while
// `shown` holds.
struct IntroductionHost {
    std::shared_ptr<HostLog> log;
    ui::State<bool> shown{true};

    ui::View body() const {
        const auto log = this->log;
        // The closures capture the shared log rather than this, so they stay valid however often
        // the host is copied.
        const auto introduction = ui::View(IntroductionView([log] { ++log->finishes; })).environment([log](ui::Environment& environment) {
            environment.requestReview = [log] { ++log->reviews; };
        });
        // Once shown is false, the host shows the main screen text instead.
        return ui::If(*shown, introduction, ui::Text("main screen"));
    }
};

class IntroductionViewTest : public ::testing::Test {
protected:
    // The page whose title is in view.
    int shownPage(const ViewTester& tester) const {
        // Stays -1 when no title is active. Two active titles fail the test through EXPECT_EQ.
        int shown = -1;
        for (int index = 0; index < 4; ++index) {
            const auto title = tester.findText(pageTitles[index]);
            if (title && title.isActive()) {
                EXPECT_EQ(shown, -1) << "one page at a time";
                shown = index;
            }
        }
        return shown;
    }
    void tapContinue(ViewTester& tester) {
        tester.tap(tester.findText("Continue"));
        tester.advance(0.4);
    }
    void swipe(ViewTester& tester, bool forward) {
        // Forward drags 210 points leftward, from x 300 to 90; backward drags from 90 to 300.
        const ui::Point from{forward ? 300.0 : 90.0, 300};
        tester.drag(from, {from.x + (forward ? -210 : 210), from.y});
        tester.advance(0.4);
    }
    std::vector<std::string> trackingLines() const { return logs.messages("Introduction"); }

    testing::LocaleScope locale{"en_US.UTF-8"};
    // Permissions are granted without a prompt unless a test installs its own store.
    testing::ScreenServices services{sys::PermissionPolicy::grant};
    foundation::LogCapture logs;
    std::shared_ptr<HostLog> log = std::make_shared<HostLog>();
};

TEST_F(IntroductionViewTest, EveryPageShownIsReportedWithItsStep) {
    ViewTester tester{IntroductionHost{log}};
    struct Step {
        const char* action;  // "continue", "back" or "forward"
        int page;
        common::AnalyticsEvent event;
    };
    const Step steps[] = {
        {"continue", 1, pageEvent("OnboardingTranslatorPresented", "Translator", 2)},
        {"back", 0, pageEvent("OnboardingWelcomePresented", "Welcome", 1)},
        {"forward", 1, pageEvent("OnboardingTranslatorPresented", "Translator", 2)},
        {"continue", 2, pageEvent("OnboardingEmojiPresented", "Emoji", 3)},
        {"continue", 3, pageEvent("OnboardingRatingPresented", "Rating", 4)},
        {"back", 2, pageEvent("OnboardingEmojiPresented", "Emoji", 3)},
        {"continue", 3, pageEvent("OnboardingRatingPresented", "Rating", 4)},
    };
    // Each page is reported every time it comes into view, including a return to the welcome page
    // after going back.
    std::vector<common::AnalyticsEvent> expected{pageEvent("OnboardingWelcomePresented", "Welcome", 1)};
    EXPECT_EQ(services.events(), expected) << "the welcome page is reported when the introduction appears";
    EXPECT_EQ(shownPage(tester), 0);
    for (const auto& step : steps) {
        SCOPED_TRACE(std::string(step.action) + " to page " + std::to_string(step.page));
        const std::string action = step.action;
        if (action == "continue") tapContinue(tester);
        if (action == "back") swipe(tester, false);
        if (action == "forward") swipe(tester, true);
        EXPECT_EQ(shownPage(tester), step.page);
        expected.push_back(step.event);
        EXPECT_EQ(services.events(), expected);
    }
    // A swipe past the last page moves nothing and reports nothing.
    swipe(tester, true);
    EXPECT_EQ(shownPage(tester), 3);
    EXPECT_EQ(services.events(), expected);
}

TEST_F(IntroductionViewTest, TheLastPageAsksForAReviewOnceThenFinishes) {
    for (const bool alreadyAsked : {false, true}) {
        SCOPED_TRACE(alreadyAsked ? "review asked in an earlier run" : "first run");
        // The flag persists in UserDefaults across runs. A fresh log is made per pass so the
        // counts start at zero.
        foundation::UserDefaults::standard().set("rating_request_presented", alreadyAsked);
        log = std::make_shared<HostLog>();
        ViewTester tester{IntroductionHost{log}};
        for (int page = 1; page <= 3; ++page) tapContinue(tester);
        ASSERT_EQ(shownPage(tester), 3);

        // On a first run, the first continue on the rating page asks for a review, stores the flag
        // and stays on the page; only the next continue finishes. When a review was already asked
        // for, it finishes at once.
        tapContinue(tester);
        if (!alreadyAsked) {
            EXPECT_EQ(log->reviews, 1);
            EXPECT_EQ(log->finishes, 0);
            EXPECT_TRUE(foundation::UserDefaults::standard().boolean("rating_request_presented"));
            EXPECT_EQ(shownPage(tester), 3) << "the introduction stays on the last page";
            tapContinue(tester);
        }
        EXPECT_EQ(log->reviews, alreadyAsked ? 0 : 1);
        EXPECT_EQ(log->finishes, 1);
    }
}

TEST_F(IntroductionViewTest, TrackingIsAskedEachTimeTheEmojiPageIsReachedWhenTheConfigurationAllowsIt) {
    for (const bool enabled : {true, false}) {
        SCOPED_TRACE(enabled ? "EnableATTRequest on" : "EnableATTRequest off");
        services.setConfig({{"EnableATTRequest", enabled ? "true" : "false"}});
        // A separate permissions file per pass makes tracking start at notDetermined.
        sys::PermissionStore::setShared(sys::PermissionStore(services.home().home() / (enabled ? "on.plist" : "off.plist"),
                                                             sys::PermissionPolicies(sys::PermissionPolicy::grant)));
        logs.clear();
        ViewTester tester{IntroductionHost{log}};
        tapContinue(tester);
        // Tapping Continue on the translator page moves to the emoji page. The request is due 0.3
        // s later, so the advance stops just short of it.
        tester.tap(tester.findText("Continue"));
        tester.advance(0.29);
        EXPECT_EQ(sys::PermissionStore::shared().status(sys::PermissionKind::tracking),
                  sys::PermissionStatus::notDetermined)
            << "not asked before 0.3 s";
        tester.advance(0.02);
        if (enabled) {
            ASSERT_TRUE(testing::runMainActorUntil([this] { return trackingLines().size() == 1; }));
            EXPECT_EQ(trackingLines().front(), "Tracking authorized");
        }
        // Leaving the page and reaching it again asks again.
        swipe(tester, false);
        swipe(tester, true);
        // The extra 0.3 s lets the delay of the request made on returning to the emoji page run
        // out.
        tester.advance(0.3);
        if (enabled) {
            ASSERT_TRUE(testing::runMainActorUntil([this] { return trackingLines().size() == 2; }));
            EXPECT_EQ(trackingLines().back(), "Tracking authorized");
        } else {
            // With the request off nothing is scheduled, so 100 ms of main-actor work shows that
            // no answer arrives.
            testing::runMainActorFor(100ms);
            EXPECT_TRUE(trackingLines().empty());
            EXPECT_EQ(sys::PermissionStore::shared().status(sys::PermissionKind::tracking),
                      sys::PermissionStatus::notDetermined)
                << "nothing was asked";
        }
    }
}

TEST_F(IntroductionViewTest, DelayedWorkOutlivesTheIntroductionSafely) {
    // The introduction goes before its delayed work is due: the tracking request already
    // scheduled still asks, its answer is not logged; the disclaimer shows nowhere.
    services.setConfig({{"EnableATTRequest", "true"}, {"DisplayDisclaimerAlert", "true"}});
    sys::PermissionStore::setShared(sys::PermissionStore(services.home().home() / "permissions.plist",
                                                         sys::PermissionPolicies(sys::PermissionPolicy::ask)));
    int prompts = 0;
    sys::PermissionStore::shared().setPromptHandler([&prompts](sys::PermissionKind kind, auto answer) {
        EXPECT_EQ(kind, sys::PermissionKind::tracking);
        ++prompts;
        answer(true);
    });

    ViewTester tester{IntroductionHost{log}};
    // Straight on to the emoji page, before the disclaimer is due; then the host removes the
    // introduction, still before anything is due.
    tester.drag({300, 300}, {90, 300});
    // Two drags without waiting reach the emoji page before the disclaimer's 0.3 s delay has
    // passed.
    tester.drag({300, 300}, {90, 300});
    ASSERT_EQ(shownPage(tester), 2);
    // Replacing the root removes the introduction before the tracking request is due.
    tester.screen().setRoot(ui::Text("main screen"));
    tester.settle();
    ASSERT_FALSE(tester.findText("Continue"));

    // 0.5 s passes the tracking delay. The store still becomes authorized even though the
    // introduction is gone.
    tester.advance(0.5);
    ASSERT_TRUE(testing::runMainActorUntil([] {
        return sys::PermissionStore::shared().status(sys::PermissionKind::tracking) == sys::PermissionStatus::authorized;
    }));
    testing::runMainActorFor(100ms);
    EXPECT_EQ(prompts, 1) << "the scheduled request still asked";
    EXPECT_TRUE(trackingLines().empty()) << "its answer found no model to log in";
    EXPECT_TRUE(tester.screen().presentedLayers().empty()) << "no disclaimer without its page";
    // Clearing the handler keeps the counting closure, which refers to a local, from outliving
    // this test.
    sys::PermissionStore::shared().setPromptHandler(nullptr);
}

TEST_F(IntroductionViewTest, DotsAndButtonKeepTheirPlaceFromTheSafeAreaOnEveryPage) {
    struct Screen {
        const char* name;
        ui::ScreenMetrics metrics;
    };
    const Screen screens[] = {
        {"tall phone", {}},
        {"larger phone", {{430, 932}, {47, 0, 34, 0}}},
    };
    const graphics::Color pink = graphics::Color::rgb255(254, 72, 114);
    const graphics::Color paleBlue = graphics::Color::rgb255(196, 231, 255);
    for (const auto& screen : screens) {
        SCOPED_TRACE(screen.name);
        const double width = screen.metrics.size.width;
        const double top = screen.metrics.safeAreaInsets.top;
        const double bottom = screen.metrics.size.height - screen.metrics.safeAreaInsets.bottom;
        ViewTester tester{IntroductionHost{log}, screen.metrics};
        for (int page = 0; page < 4; ++page) {
            SCOPED_TRACE(page);
            if (page > 0) tapContinue(tester);
            const auto button = tester.findID("continue").find([](const ui::ViewNode& node) {
                return node.kind() == "frame" && std::abs(node.frame().width() - 200) < 0.01;
            });
            ASSERT_TRUE(button);
            // The button is 200 by 46, centred, with its bottom 20 above the safe area's bottom.
            // On the larger phone that gives x = (430 - 200) / 2 = 115 and y = 932 - 34 - 20 - 46
            // = 832.
            EXPECT_TRUE(rectNear(button.visualFrame(), {(width - 200) / 2, bottom - 20 - 46, 200, 46}));

            const auto dots = tester.root().findAll([](const ui::ViewNode& node) {
                return node.kind() == "Shape" && std::abs(node.frame().width() - 8) < 0.01 &&
                       std::abs(node.frame().height() - 8) < 0.01;
            });
            ASSERT_EQ(dots.size(), 4u);
            const auto picture = tester.render(2);
            for (int index = 0; index < 4; ++index) {
                SCOPED_TRACE(index);
                const ui::Rect dot = dots[index].visualFrame();
                // Four 8-point dots 12 apart span 44 points, centred and 430 below the safe area's
                // top. On the larger phone the first dot sits at x 193, y 477.
                EXPECT_TRUE(rectNear(dot, {(width - 44) / 2 + index * 12, top + 430, 8, 8}));
                // Half-opaque pale blue over the page behind it, or the pink of the page shown.
                const auto behind = pixelAt(picture, {dot.midX(), dot.minY() - 3}, 2);
                // The pixel 3 points above the dot stands for the page behind it. An unselected
                // dot is expected at the average of that pixel and pale blue.
                const auto expected = index == page ? pink
                                                    : graphics::Color{(paleBlue.red + behind.red) / 2,
                                                                      (paleBlue.green + behind.green) / 2,
                                                                      (paleBlue.blue + behind.blue) / 2, 1};
                EXPECT_TRUE(colorNear(pixelAt(picture, dot.center(), 2), expected, 0.04));
            }
        }
    }
}

TEST_F(IntroductionViewTest, ASwipeHalfWayShowsHalfOfEachPage) {
    ViewTester tester{IntroductionHost{log}};
    auto& screen = tester.screen();
    screen.pointerDown({300, 300});
    // Eight moves take the finger 196.5 points left, half of the 393-point width.
    for (int step = 1; step <= 8; ++step) screen.pointerMoved({300 - 196.5 * step / 8, 300});
    tester.settle();
    const auto welcome = tester.findText(pageTitles[0]);
    const auto translator = tester.findText(pageTitles[1]);
    ASSERT_TRUE(welcome);
    ASSERT_TRUE(translator);
    // Half way, each title's centre sits on a screen edge: the welcome page's at 0 and the
    // translator page's at 393.
    EXPECT_NEAR(welcome.visualCenter().x, 0, 0.5);
    EXPECT_NEAR(translator.visualCenter().x, 393, 0.5);
    tester.writePNG(testing::screensOutput() / "introduction_swipe_halfway.png", 2);
    // Releasing exactly half way settles on the next page.
    screen.pointerUp({300 - 196.5, 300});
    tester.advance(0.4);
    EXPECT_EQ(shownPage(tester), 1);
}

}  // namespace
}  // namespace quimbel
