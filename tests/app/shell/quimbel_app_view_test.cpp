#include "shell/quimbel_app_view.hpp"

#include <gtest/gtest.h>

#include "analytics/analytics.hpp"
#include "app/app_readiness.hpp"
#include "app/device_volume.hpp"
#include "app_test_support.hpp"
#include "foundation/user_defaults.hpp"
#include "registry/registry.hpp"
#include "screen_test_support.hpp"
#include "ui/testing.hpp"
#include "ui/ui.hpp"

namespace quimbel {
namespace {

using ui::testing::ViewTester;

class SilentAnalytics final : public common::Analytics {
public:
    asio::awaitable<void> setDebug(bool) override { co_return; }
    void send(const common::AnalyticsEvent&) override {}
};

class SilentVolume final : public DeviceVolume {
public:
    void setVolume(float) override {}
};

class QuimbelAppViewTest : public ::testing::Test {
protected:
    QuimbelAppViewTest() {
        AppReadiness::resetForTesting();
        common::sharedRegistry().registerService<common::Analytics>(std::make_shared<SilentAnalytics>());
        common::sharedRegistry().registerService<DeviceVolume>(std::make_shared<SilentVolume>());
    }
    ~QuimbelAppViewTest() override { AppReadiness::resetForTesting(); }

    testing::TemporaryAppHome home;
    testing::LocaleScope locale{"en_US.UTF-8"};
};

TEST_F(QuimbelAppViewTest, SplashStartsTheRouterThenTheSoundBoardSlidesInFromTheTrailingEdge) {
    home.copyResource("registry.json");
    // Until the introduction and the main screen are part of the program, both lead to the board.
    for (const bool introductionCompleted : {false, true}) {
        SCOPED_TRACE(introductionCompleted ? "later launch" : "first launch");
        AppReadiness::resetForTesting();
        foundation::UserDefaults::standard().set("onboarding_presented", introductionCompleted);
        const auto launches = foundation::UserDefaults::standard().integer("app_launch_count");

        ViewTester tester{QuimbelAppView()};
        ASSERT_TRUE(tester.findImage("avatar_pet")) << "every launch starts with the splash";
        EXPECT_EQ(foundation::UserDefaults::standard().integer("app_launch_count"), launches + 1)
            << "the splash started the router when it appeared";
        tester.advance(1);
        EXPECT_TRUE(tester.findImage("avatar_pet")) << "the splash waits for start-up";
        EXPECT_FALSE(tester.findText("Sound"));

        AppReadiness::announce();
        tester.settle();
        // Halfway through the change: the splash leaves to the left, the board comes from the right.
        tester.advance(0.175);
        const auto title = tester.findText("Sound");
        ASSERT_TRUE(title);
        EXPECT_GT(title.visualFrame().minX(), title.frame().minX() + 50);
        const auto splash = tester.findImage("avatar_pet");
        ASSERT_TRUE(splash);
        EXPECT_TRUE(splash.isRemoving());
        EXPECT_LT(splash.visualFrame().minX(), splash.frame().minX() - 50);

        tester.advance(1);
        EXPECT_FALSE(tester.findImage("avatar_pet"));
        EXPECT_NEAR(tester.findText("Sound").visualFrame().minX(), tester.findText("Sound").frame().minX(), 0.01);
        // The board in its navigation stack over the whole screen: its bar under the status bar.
        EXPECT_NEAR(tester.findText("Sound").visualCenter().y, 59 + 22, 0.5);
        EXPECT_TRUE(tester.findText("Happy")) << "the shipped catalogue's cards";
    }
}

}  // namespace
}  // namespace quimbel
