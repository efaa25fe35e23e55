/*
 * Tests the root view from launch to the main screen through a UI tester on stepped time. The
 * fixture registers do-nothing analytics and volume services, a default access value, an empty
 * configuration, reminder settings, a notification centre stored in the temporary home and a
 * shared reminder scheduler, all before any view is built. Each test builds the view, calls
 * AppReadiness::announce to end the splash, then advances time in steps and checks where views are
 * drawn during and after the screen change. The destructor lets queued reminder work finish before
 * readiness and the notification centre are reset.
 */
#include "shell/quimbel_app_view.hpp"

#include <gtest/gtest.h>

#include "analytics/analytics.hpp"
#include "app/app_access.hpp"
#include "app/device_volume.hpp"
#include "app_test_support.hpp"
#include "foundation/bundle.hpp"
#include "foundation/property_list.hpp"
#include "foundation/user_defaults.hpp"
#include "registry/registry.hpp"
#include "reminders/push_notification_scheduler.hpp"
#include "screen_test_support.hpp"
#include "startup/app_readiness.hpp"
#include "sys/user_notifications.hpp"
#include "ui/testing.hpp"
#include "ui/ui.hpp"

namespace quimbel {
namespace {

using ui::testing::ViewTester;

// Accepts every event and drops it, so the views can send analytics without a real backend.
class SilentAnalytics final : public common::Analytics {
public:
    asio::awaitable<void> setDebug(bool) override { co_return; }
    void send(const common::AnalyticsEvent&) override {}
};

// Ignores every volume change the router asks for.
class SilentVolume final : public DeviceVolume {
public:
    void setVolume(float) override {}
};

class QuimbelAppViewTest : public ::testing::Test {
protected:
    // Runs before the view exists, because the splash and the main screen read these services from
    // the shared registry when they appear.
    QuimbelAppViewTest() {
        AppReadiness::resetForTesting();
        common::sharedRegistry().registerService<common::Analytics>(std::make_shared<SilentAnalytics>());
        common::sharedRegistry().registerService<DeviceVolume>(std::make_shared<SilentVolume>());
        common::sharedRegistry().registerService<AppAccess>(AppAccess{});
        // An empty map as configuration, so every setting takes whatever default the configuration
        // has.
        testing::registerConfig({});
        // The main screen sets the reminders up: settings and a notification centre of the test's own.
        common::sharedRegistry().registerService<foundation::PropertyListDictionary>(
            foundation::PropertyListDictionary{{"NotificationTitle", "Quimbel"},
                                               {"NotificationSound", "curious.wav"},
                                               {"NotificationDelayInterval", 3600.0},
                                               {"NotificationRescheduleInterval", 7 * 86400.0}});
        // The centre keeps its store in the temporary home and neither shows desktop notifications
        // nor starts real timers, so scheduling a reminder changes nothing outside the test.
        sys::UserNotificationCenter::Options options;
        options.storeFile = home.home() / "notifications.plist";
        options.desktopDelivery = false;
        options.userTimers = false;
        sys::UserNotificationCenter::setCurrent(std::make_shared<sys::UserNotificationCenter>(options));
        // The fixture's own pointer is the one registered, so the destructor can count who else
        // still holds the scheduler.
        common::sharedRegistry().registerService<PushNotificationScheduler>(scheduler);
    }
    // Waits while more than two owners hold the scheduler; a higher count means a reminder set-up
    // task still has it, and clearing the notification centre under that task would pull its store
    // away.
    ~QuimbelAppViewTest() override {
        // The main screen's reminder set-up may still run on the scheduler's actor.
        EXPECT_TRUE(testing::runMainActorUntil([this] { return scheduler.use_count() <= 2; }));
        // Reset again so a readiness announced in this test cannot reach the next one.
        AppReadiness::resetForTesting();
        sys::UserNotificationCenter::setCurrent(nullptr);
    }

    testing::TemporaryAppHome home;
    testing::LocaleScope locale{"en_US.UTF-8"};
    // Made once per fixture and shared with the registry in the constructor.
    std::shared_ptr<PushNotificationScheduler> scheduler = std::make_shared<PushNotificationScheduler>();
};

TEST_F(QuimbelAppViewTest, SplashStartsTheRouterThenTheNextScreenSlidesInFromTheTrailingEdge) {
    // Puts the registry resource into the temporary home for both passes of the loop.
    home.copyResource("registry.json");
    // The same checks run for a first launch (introduction not shown) and a later launch
    // (introduction shown).
    for (const bool introductionCompleted : {false, true}) {
        SCOPED_TRACE(introductionCompleted ? "later launch" : "first launch");
        // Each pass needs its own splash wait, so the readiness left over from the previous pass
        // is cleared first.
        AppReadiness::resetForTesting();
        foundation::UserDefaults::standard().set("onboarding_presented", introductionCompleted);
        const auto launches = foundation::UserDefaults::standard().integer("app_launch_count");
        // The first launch shows the introduction, later ones the main screen with the sound board.
        const std::string nextTitle = introductionCompleted ? "Sound" : "Welcome to Quimbel";

        ViewTester tester{QuimbelAppView()};
        ASSERT_TRUE(tester.findImage("avatar_pet")) << "every launch starts with the splash";
        EXPECT_EQ(foundation::UserDefaults::standard().integer("app_launch_count"), launches + 1)
            << "the splash started the router when it appeared";
        // A whole second with no announcement shows that the splash is not timed and only ends on
        // readiness.
        tester.advance(1);
        EXPECT_TRUE(tester.findImage("avatar_pet")) << "the splash waits for start-up";
        EXPECT_FALSE(tester.findText(nextTitle));

        AppReadiness::announce();
        // Runs the work queued by the announcement, so the screen change starts before time moves.
        tester.settle();
        // Halfway through the change: the splash leaves to the left, the next screen comes from the right.
        tester.advance(0.175);
        const auto title = tester.findText(nextTitle);
        ASSERT_TRUE(title);
        // The visual frame is where the animation draws the view and the frame is its place in the
        // layout; an offset of more than 50 points in each direction shows the slide and its
        // direction.
        EXPECT_GT(title.visualFrame().minX(), title.frame().minX() + 50);
        const auto splash = tester.findImage("avatar_pet");
        ASSERT_TRUE(splash);
        EXPECT_TRUE(splash.isRemoving());
        EXPECT_LT(splash.visualFrame().minX(), splash.frame().minX() - 50);

        // A further second is well past the change, so the splash is removed and the title sits at
        // its layout position to within 0.01.
        tester.advance(1);
        EXPECT_FALSE(tester.findImage("avatar_pet"));
        EXPECT_NEAR(tester.findText(nextTitle).visualFrame().minX(), tester.findText(nextTitle).frame().minX(), 0.01);
        if (introductionCompleted) {
            // The board in its navigation stack over the whole screen: its bar under the status bar.
            EXPECT_NEAR(tester.findText("Sound").visualCenter().y, 59 + 22, 0.5);
            EXPECT_TRUE(tester.findText("Happy")) << "the shipped catalogue's cards";
            EXPECT_TRUE(tester.findText("Emoji")) << "the main screen's tab bar";
        }
    }
}

// Taps Continue until the introduction finishes (the last page asks for a review first).
void finishIntroduction(ViewTester& tester) {
    // Five taps: the introduction's pages plus its last review request, with half a second for
    // each page change. A missing Continue button ends only this helper, because a gtest fatal
    // assertion returns from the function it is in.
    for (int tap = 0; tap < 5; ++tap) {
        ASSERT_TRUE(tester.findText("Continue"));
        tester.tap(tester.findText("Continue"));
        tester.advance(0.5);
    }
    // Time for the change from the introduction to the main screen.
    tester.advance(1);
}

TEST_F(QuimbelAppViewTest, FinishingTheIntroductionSlidesTheMainScreenIn) {
    // The shipped pictures: the board's settings button is one.
    foundation::Bundle::setMain(testing::TemporaryAppHome::shippedResources());
    // Makes the view open the introduction rather than the main screen.
    foundation::UserDefaults::standard().set("onboarding_presented", false);
    ViewTester tester{QuimbelAppView()};
    // Announced before any time passes, so the first advance already shows the introduction.
    AppReadiness::announce();
    tester.advance(1);
    ASSERT_TRUE(tester.findText("Welcome to Quimbel"));

    finishIntroduction(tester);
    // The router stores the flag when the introduction ends, so later launches go straight to the
    // main screen.
    EXPECT_TRUE(foundation::UserDefaults::standard().boolean("onboarding_presented"));
    EXPECT_FALSE(tester.findText("Continue"));
    EXPECT_TRUE(tester.findText("Sound"));
    EXPECT_TRUE(tester.findText("Emoji")) << "the main screen's tab bar";

    // The board's settings button opens the settings sheet over it.
    tester.tap(tester.findImage("settings"));
    tester.advance(0.5);
    EXPECT_TRUE(tester.findText("Share to friends"));
    tester.tap(tester.findImage("settings_close"));
    tester.advance(0.5);
    EXPECT_FALSE(tester.findText("Share to friends"));
}

}  // namespace
}  // namespace quimbel
