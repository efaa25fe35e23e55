/*
 * Tests the launch of the whole application from the Info values in a temporary home. The fixture
 * clears the environment switches, copies the shipped configuration defaults, resets every service
 * client's shared state and installs a notification centre that only writes to a file.
 * finishLaunching builds the delegate and application, and awaitReadiness runs the main actor
 * until readiness is announced. The tests then read the captured log, the registry, the clients'
 * recorded state and the stored preferences. They check which services start and in what order,
 * what is registered before readiness, what happens when a fetch fails, and how URLs and the user
 * ID are handled.
 */
#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "analytics/analytics.hpp"
#include "app/app_access.hpp"
#include "app/app_readiness.hpp"
#include "app/application_delegate.hpp"
#include "app/device_volume.hpp"
#include "app_test_support.hpp"
#include "clients/app_metrica.hpp"
#include "clients/apps_flyer.hpp"
#include "clients/facebook.hpp"
#include "clients/firebase.hpp"
#include "clients/tiktok.hpp"
#include "concurrency/notification_publisher.hpp"
#include "events/event.hpp"
#include "foundation/logger.hpp"
#include "foundation/notification_center.hpp"
#include "foundation/uuid.hpp"
#include "foundation/user_defaults.hpp"
#include "reminders/push_notification_scheduler.hpp"
#include "sys/application.hpp"
#include "sys/user_notifications.hpp"

namespace quimbel {
namespace {

// The expected order of the adapters when every credential is present.
const std::vector<std::string> kServices{"Firebase", "Amplitude", "AppMetrica", "AppsFlyer", "Facebook", "TikTok"};

// Gives every service the keys it needs, plus the version string that AppAccess reports.
foundation::PropertyListDictionary everyCredential() {
    return {{"CFBundleShortVersionString", "1.0.0"},
            {"FirebaseAPIKey", "firebase-key"},
            {"FirebaseBundleID", "pro.velmorin.quimbel"},
            {"FirebaseGCMSenderID", "1234"},
            {"FirebaseGoogleAppID", "1:1234:ios:abcd"},
            {"FirebaseProjectID", "quimbel"},
            {"FirebaseStorageBucket", "quimbel.appspot.com"},
            {"AmplitudeAPIKey", "amplitude-key"},
            {"AppMetricaAPIKey", "appmetrica-key"},
            {"AppsFlyerAPIKey", "appsflyer-key"},
            {"AppsFlyerAppleAppID", "id123"},
            {"FacebookAppID", "456"},
            {"FacebookClientToken", "facebook-token"},
            {"TikTokAccessToken", "tiktok-token"},
            {"TikTokAppleAppID", "id123"},
            {"TikTokAppID", "789"}};
}

// The outside services' clients whose log lines came first in order of their first line.
std::vector<std::string> servicesInOrderOfFirstLine(const std::vector<foundation::LogLine>& lines) {
    std::vector<std::string> order;
    for (const auto& line : lines) {
        const bool service = std::find(kServices.begin(), kServices.end(), line.category) != kServices.end();
        // Only Platform lines whose category names a service count, and only the first line of
        // each service sets its place.
        if (line.subsystem == "Platform" && service &&
            std::find(order.begin(), order.end(), line.category) == order.end()) {
            order.push_back(line.category);
        }
    }
    return order;
}

class StartupTest : public ::testing::Test {
protected:
    StartupTest() {
        ::unsetenv("QUIMBEL_REMOTE_CONFIG");
        ::unsetenv("XCODE_RUNNING_FOR_PREVIEWS");
        // The configuration defaults are what the tests read back when no remote configuration is
        // used.
        home.copyResource("ConfigDefaults.plist");
        AppReadiness::resetForTesting();
        // Each client keeps process-wide state, so it is reset to stop one test's launch from
        // showing up in the next.
        clients::FirebaseApp::resetForTesting();
        clients::FirebaseAnalytics::resetForTesting();
        clients::AppMetrica::resetForTesting();
        clients::AppsFlyer::shared().resetForTesting();
        clients::FacebookApplicationDelegate::shared().resetForTesting();
        clients::TikTokBusiness::resetForTesting();
        // The store lives in the temporary home, with no desktop delivery and no real timers.
        sys::UserNotificationCenter::Options options;
        options.storeFile = home.home() / "notifications.plist";
        options.desktopDelivery = false;
        options.userTimers = false;
        sys::UserNotificationCenter::setCurrent(std::make_shared<sys::UserNotificationCenter>(options));
    }
    // The environment switches are cleared again, because setenv changes the whole process and not
    // just this test.
    ~StartupTest() override {
        ::unsetenv("QUIMBEL_REMOTE_CONFIG");
        ::unsetenv("XCODE_RUNNING_FOR_PREVIEWS");
        AppReadiness::resetForTesting();
        sys::UserNotificationCenter::setCurrent(nullptr);
    }

    // Runs the launch steps; the start-up task runs once the main actor does.
    void finishLaunching() {
        delegate = std::make_shared<ApplicationDelegate>();
        application = std::make_unique<sys::Application>(delegate);
        // Returns once the launch steps are done; the start-up task is still queued on the main
        // actor at that point.
        EXPECT_TRUE(application->finishLaunching());
    }
    // ASSERT inside a helper ends only this helper, so a test that goes on after it fails on its
    // own checks.
    void awaitReadiness() { ASSERT_TRUE(testing::runMainActorUntil([] { return AppReadiness::isAnnounced(); })); }
    void launch() {
        finishLaunching();
        awaitReadiness();
    }

    testing::TemporaryAppHome home;
    foundation::LogCapture capture;
    std::shared_ptr<ApplicationDelegate> delegate;
    std::unique_ptr<sys::Application> application;
};

TEST_F(StartupTest, EveryConfiguredServiceGetsItsAdapterInTheTablesOrder) {
    home.writeInfo(everyCredential());
    launch();

    EXPECT_EQ(servicesInOrderOfFirstLine(capture.lines()), kServices);
    // The Firebase options come from FirebaseGoogleAppID in the Info values.
    EXPECT_EQ(clients::FirebaseApp::defaultAppOptions()->googleAppID, "1:1234:ios:abcd");
    EXPECT_TRUE(clients::FacebookApplicationDelegate::shared().isLaunched());

    // One event passes the facade's adapters in the order they were added (Facebook delivers
    // no events, the app's Amplitude adapter only the introduction's).
    capture.clear();
    common::sharedRegistry().resolve<common::Analytics>()->send(Event("OnboardingWelcomePresented"));
    // Waits until the TikTok client has the event; it is the last adapter.
    ASSERT_TRUE(testing::runMainActorUntil([] { return !clients::TikTokBusiness::trackedEvents().empty(); }));
    EXPECT_EQ(servicesInOrderOfFirstLine(capture.lines()),
              (std::vector<std::string>{"Firebase", "Amplitude", "AppMetrica", "AppsFlyer", "TikTok"}));
}

TEST_F(StartupTest, RegistersEveryServiceBeforeAnnouncingReadiness) {
    home.writeInfo(everyCredential());
    finishLaunching();
    std::vector<std::string> resolvedWhenReady;
    concurrency::CancellableSet subscriptions;
    // The sink runs at the moment readiness is posted and records which services the registry can
    // give at that moment.
    concurrency::notificationPublisher(foundation::NotificationCenter::defaultCenter(), "appIsReady")
        .sink([&](const foundation::Notification&) {
            auto& registry = common::sharedRegistry();
            // enableMaxVolume is true in the configuration defaults, so true shows the registered
            // config was built from them.
            if (registry.resolve<common::Config>()->enableMaxVolume()) resolvedWhenReady.push_back("Config");
            if (registry.resolve<AppAccess>().appVersion() == "1.0.0") resolvedWhenReady.push_back("AppAccess");
            if (registry.resolve<PushNotificationScheduler>()) resolvedWhenReady.push_back("PushNotificationScheduler");
            if (registry.resolve<common::Analytics>()) resolvedWhenReady.push_back("Analytics");
            if (registry.resolve<DeviceVolume>()) resolvedWhenReady.push_back("DeviceVolume");
        })
        .store(subscriptions);
    awaitReadiness();

    EXPECT_EQ(resolvedWhenReady,
              (std::vector<std::string>{"Config", "AppAccess", "PushNotificationScheduler", "Analytics", "DeviceVolume"}));
    // Just this message shows the launch logged no problem on the way, such as a failed fetch.
    EXPECT_EQ(capture.messages("ApplicationDelegate"), std::vector<std::string>{"Sending appDidFinishLaunching event"});
}

TEST_F(StartupTest, FailedFirstFetchKeepsTheShippedDefaultsAndStillAnnouncesReadiness) {
    home.writeInfo(everyCredential());
    ::setenv("QUIMBEL_REMOTE_CONFIG", (home.home() / "missing.json").c_str(), 1);
    launch();

    EXPECT_TRUE(common::sharedRegistry().resolve<common::Config>()->enableMaxVolume()) << "ConfigDefaults says true";
    EXPECT_EQ(common::sharedRegistry().resolve<AppAccess>().appVersion(), "1.0.0");
    const auto messages = capture.messages("ApplicationDelegate");
    ASSERT_EQ(messages.size(), 2u);
    // Only the start of the message is fixed; the error text after it can vary.
    EXPECT_TRUE(messages[0].starts_with("Could not fetch the remote configuration, keeping the defaults: "));
    EXPECT_EQ(messages[1], "Sending appDidFinishLaunching event");
}

TEST_F(StartupTest, EmptyAmplitudeKeyLoadsNoUserIDAndAppsFlyerStartsWithoutOne) {
    auto info = everyCredential();
    // An empty key leaves Amplitude out, and so no user ID is made or stored.
    info["AmplitudeAPIKey"] = "";
    home.writeInfo(info);
    launch();
    EXPECT_EQ(foundation::UserDefaults::standard().string("user_id"), std::nullopt);

    // AppsFlyer is only started once the application becomes active, not at launch.
    application->becomeActive();
    ASSERT_TRUE(testing::runMainActorUntil([&] { return capture.contains("AppsFlyer started"); }));
    auto& appsFlyer = clients::AppsFlyer::shared();
    EXPECT_EQ(appsFlyer.customerUserID(), std::nullopt);
    // AppsFlyer waits up to 60 seconds for tracking authorization and is started once.
    EXPECT_EQ(appsFlyer.trackingAuthorizationTimeout(), std::chrono::seconds(60));
    EXPECT_EQ(appsFlyer.startCount(), 1);
}

TEST_F(StartupTest, AppsFlyerGetsTheUserIDThatAmplitudeLoaded) {
    home.writeInfo(everyCredential());
    launch();
    const auto userID = foundation::UserDefaults::standard().string("user_id");
    ASSERT_TRUE(userID);
    // The stored user ID must parse as a UUID.
    EXPECT_TRUE(foundation::UUID::parse(*userID));

    application->becomeActive();
    ASSERT_TRUE(testing::runMainActorUntil([&] { return capture.contains("AppsFlyer started"); }));
    EXPECT_EQ(clients::AppsFlyer::shared().customerUserID(), userID);
}

TEST_F(StartupTest, MissingOrEmptyOrNonTextKeysLeaveTheirServicesOut) {
    auto info = everyCredential();
    // One service is left out in each of the three ways: an empty value, a number, and a key
    // removed.
    info["FirebaseAPIKey"] = "";
    info["AppMetricaAPIKey"] = foundation::PropertyListValue(std::int64_t{7});
    info.erase("TikTokAppID");
    home.writeInfo(info);
    launch();

    // Of the three clients left out, none writes any Platform line at all.
    EXPECT_EQ(servicesInOrderOfFirstLine(capture.lines()),
              (std::vector<std::string>{"Amplitude", "AppsFlyer", "Facebook"}));
    EXPECT_EQ(clients::FirebaseApp::defaultAppOptions(), std::nullopt);
    EXPECT_EQ(clients::AppMetrica::activeConfiguration(), std::nullopt);
    EXPECT_EQ(clients::TikTokBusiness::configuration(), std::nullopt);
}

TEST_F(StartupTest, URLOpenedBeforeTheFacebookAdapterExistsReachesItOnce) {
    home.writeInfo(everyCredential());
    finishLaunching();
    const auto early = *foundation::URL::parse("fb456://authorize?code=1");
    // open returns true even before the Facebook adapter exists, and the URL is held until then.
    EXPECT_TRUE(application->open(early));
    EXPECT_TRUE(clients::FacebookApplicationDelegate::shared().openedURLs().empty());

    awaitReadiness();
    const auto late = *foundation::URL::parse("fb456://authorize?code=2");
    EXPECT_TRUE(application->open(late));
    const auto opened = clients::FacebookApplicationDelegate::shared().openedURLs();
    // Two entries mean the early URL was handed over once, when the adapter was made, and not
    // again with the late one.
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0].url, early);
    EXPECT_EQ(opened[1].url, late);
}

TEST_F(StartupTest, PreviewRunForwardsNoURL) {
    ::setenv("XCODE_RUNNING_FOR_PREVIEWS", "1", 1);
    home.writeInfo(everyCredential());
    finishLaunching();
    // With the preview variable set, open still returns true but nothing is passed on.
    EXPECT_TRUE(application->open(*foundation::URL::parse("fb456://authorize")));
    awaitReadiness();
    EXPECT_TRUE(clients::FacebookApplicationDelegate::shared().openedURLs().empty());
}

TEST_F(StartupTest, UserIDIsMadeOnceAndReadBackOnLaterLaunches) {
    home.writeInfo(everyCredential());
    launch();
    // A second call must give back the stored ID, not make a new one.
    const std::string first = delegate->loadUserID();
    EXPECT_EQ(delegate->loadUserID(), first);

    // Reloading preferences from the file acts like a new process, so the ID must come from disk.
    foundation::UserDefaults::resetStandard(home.home() / "preferences.plist");  // a new process reads the file
    // Cleared so the second launch has to announce readiness again.
    AppReadiness::resetForTesting();
    launch();
    EXPECT_EQ(delegate->loadUserID(), first);
    EXPECT_EQ(foundation::UserDefaults::standard().string("user_id"), first);
}

}  // namespace
}  // namespace quimbel
