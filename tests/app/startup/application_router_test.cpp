/*
 * Tests ApplicationRouter on its own. The fixture stores recording fakes for analytics and volume
 * in the shared registry and gives them one Journal. launch subscribes to the router's state so
 * that each change away from the splash is added to that journal as well, along with whether it
 * happened inside an animation. The tests call start, announce readiness in different orders and
 * run the main actor with settle. They then check the state, the stored launch count and the exact
 * order of event, volume and state entries.
 */
#include "startup/application_router.hpp"

#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "analytics/analytics.hpp"
#include "app/device_volume.hpp"
#include "app_test_support.hpp"
#include "concurrency/transaction.hpp"
#include "foundation/user_defaults.hpp"
#include "startup/app_readiness.hpp"

namespace quimbel {

// gtest finds this printer by argument-dependent lookup, which is why it sits in the quimbel
// namespace and not in the anonymous one; every value other than splash and main prints as
// onboarding.
void PrintTo(ApplicationState state, std::ostream* out) {
    *out << (state == ApplicationState::splash ? "splash" : state == ApplicationState::main ? "main" : "onboarding");
}

namespace {

// What the ready steps did, in order, from every fake.
class Journal {
public:
    // Takes the lock because the fakes can be called from whichever thread runs the router's work.
    void add(std::string entry) {
        std::lock_guard lock(mutex_);
        entries_.push_back(std::move(entry));
    }
    // Returns a copy made under the lock, so callers can read it while entries are still being
    // added.
    std::vector<std::string> entries() const {
        std::lock_guard lock(mutex_);
        return entries_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> entries_;
};

class RecordingAnalytics final : public common::Analytics {
public:
    explicit RecordingAnalytics(Journal& journal) : journal_(journal) {}
    asio::awaitable<void> setDebug(bool) override { co_return; }
    // Writes the event name, then each parameter as key=value. std::get throws for a parameter
    // that is not a 64-bit integer, which fails the test.
    void send(const common::AnalyticsEvent& event) override {
        std::string entry = "event " + event.analyticsName;
        if (event.analyticsParams) {
            for (const auto& [key, value] : *event.analyticsParams) {
                // Parameters come in map order, so the entry text is stable, for example "event
                // AppLaunched count=1".
                entry += " " + key + "=" + std::to_string(std::get<std::int64_t>(value));
            }
        }
        journal_.add(entry);
    }

private:
    Journal& journal_;
};

class RecordingVolume final : public DeviceVolume {
public:
    explicit RecordingVolume(Journal& journal) : journal_(journal) {}
    // Keeps three characters of std::to_string: 1.0f gives "1.000000", which becomes "volume 1.0".
    void setVolume(float level) override { journal_.add("volume " + std::to_string(level).substr(0, 3)); }

private:
    Journal& journal_;
};

class ApplicationRouterTest : public ::testing::Test {
protected:
    ApplicationRouterTest() {
        AppReadiness::resetForTesting();
        common::sharedRegistry().registerService<common::Analytics>(std::make_shared<RecordingAnalytics>(journal));
        common::sharedRegistry().registerService<DeviceVolume>(std::make_shared<RecordingVolume>(journal));
    }
    ~ApplicationRouterTest() override { AppReadiness::resetForTesting(); }

    // A router as the root view makes it on a launch, whose state changes go to the journal.
    std::shared_ptr<ApplicationRouter> launch() {
        // The caller owns the only shared pointer, so letting it go destroys the router, as the
        // last test does.
        auto router = std::make_shared<ApplicationRouter>();
        router->state()
            .publisher()
            .sink([this](ApplicationState state) {
                // Splash is skipped, so the journal only shows where the router goes once
                // readiness arrives.
                if (state == ApplicationState::splash) return;
                // A transaction that has an animation marks the change as animated; the entry then
                // ends in " animated".
                const bool animated = concurrency::currentTransaction().animation.has_value();
                journal.add(std::string("state ") + (state == ApplicationState::main ? "main" : "onboarding") +
                            (animated ? " animated" : ""));
            })
            .store(subscriptions);
        return router;
    }

    // Runs queued main-actor work until nothing is left and returns what runUntilIdle returns.
    std::size_t settle() { return concurrency::MainActor::shared().runUntilIdle(); }

    testing::TemporaryAppHome home;
    Journal journal;
    concurrency::CancellableSet subscriptions;
};

TEST_F(ApplicationRouterTest, FirstLaunchReportsThenGoesToTheIntroduction) {
    auto router = launch();
    // start stores the launch count at once, while the analytics event, the volume and the state
    // change wait for readiness.
    router->start();
    settle();
    EXPECT_EQ(router->state().get(), ApplicationState::splash) << "the splash stays until start-up is ready";
    EXPECT_EQ(foundation::UserDefaults::standard().integer("app_launch_count"), 1);

    AppReadiness::announce();
    settle();
    EXPECT_EQ(router->state().get(), ApplicationState::onboarding);
    // The order is the launch event, then the volume, then the animated move to the introduction.
    EXPECT_EQ(journal.entries(),
              (std::vector<std::string>{"event AppLaunched count=1", "volume 1.0", "state onboarding animated"}));
}

TEST_F(ApplicationRouterTest, CompletedIntroductionLeadsEveryLaterLaunchToTheMainScreen) {
    auto first = launch();
    first->start();
    AppReadiness::announce();
    settle();
    // Sets the state to main and stores onboarding_presented, which later launches read.
    first->completeOnboarding();
    EXPECT_EQ(first->state().get(), ApplicationState::main);
    EXPECT_TRUE(foundation::UserDefaults::standard().boolean("onboarding_presented"));

    // The next launches find readiness already announced.
    for (std::int64_t count : {2, 3}) {
        // Each later router starts with readiness already announced, so a single settle is enough
        // to reach main.
        auto later = launch();
        later->start();
        settle();
        EXPECT_EQ(later->state().get(), ApplicationState::main);
        ASSERT_GE(journal.entries().size(), 3u);
        // Each ready launch adds three entries, so the launch event is third from the end, with
        // counts 2 and 3 after the first launch's 1.
        EXPECT_EQ(journal.entries().at(journal.entries().size() - 3), "event AppLaunched count=" + std::to_string(count));
    }
}

TEST_F(ApplicationRouterTest, LaunchWithoutCompletingTheIntroductionShowsItAgain) {
    for (std::int64_t count : {1, 2}) {
        auto router = launch();
        router->start();
        // No completeOnboarding call, so the flag stays unset and every launch goes to the
        // introduction again.
        AppReadiness::announce();
        settle();
        EXPECT_EQ(router->state().get(), ApplicationState::onboarding) << "launch " << count;
    }
    EXPECT_EQ(foundation::UserDefaults::standard().integer("app_launch_count"), 2);
}

TEST_F(ApplicationRouterTest, ReadinessAnnouncedBeforeStartIsNotLost) {
    // Announced and settled before any router exists; start must still see that readiness was
    // announced.
    AppReadiness::announce();
    settle();
    auto router = launch();
    router->start();
    settle();
    EXPECT_EQ(router->state().get(), ApplicationState::onboarding);
    ASSERT_FALSE(journal.entries().empty());
    EXPECT_EQ(journal.entries().front(), "event AppLaunched count=1");
}

TEST_F(ApplicationRouterTest, RouterThatIsGoneIgnoresReadiness) {
    // The temporary router is destroyed at the end of this statement, before the announcement. The
    // empty journal shows that not even the launch event is sent once the router is gone.
    launch()->start();
    AppReadiness::announce();
    settle();
    EXPECT_TRUE(journal.entries().empty());
}

}  // namespace
}  // namespace quimbel
