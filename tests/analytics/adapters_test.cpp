/*
 * Checks each analytics adapter against its client library: building the adapter configures the
 * client with the given keys and runs the caller's hook, and sent events then show up in the
 * client's recorded list with their names and parameters. The fixture clears every client's shared
 * state before each test, so a test sees only what its own adapter did. Two shared events drive
 * the send checks, one with a single integer parameter and one with none. The AppsFlyer tests also
 * drive activation through the default notification center, and the Facebook test points the main
 * bundle at a temporary folder and points it back at the end.
 */
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>

#include <gtest/gtest.h>

#include "analytics/amplitude_library.hpp"
#include "analytics/app_metrica_library.hpp"
#include "analytics/apps_flyer_library.hpp"
#include "analytics/facebook_library.hpp"
#include "analytics/firebase_library.hpp"
#include "analytics/tiktok_library.hpp"
#include "clients/firebase.hpp"
#include "clients/tiktok.hpp"
#include "foundation/bundle.hpp"
#include "foundation/notification_center.hpp"
#include "sys/application.hpp"

namespace {

using common::AnalyticsEvent;
using common::AnalyticsParams;

// An event with one integer parameter; the clients that record events are expected to keep the
// name "AppLaunched" together with the count of 3.
AnalyticsEvent launched() {
    return {"AppLaunched", AnalyticsParams{{"count", std::int64_t{3}}}, std::nullopt, std::nullopt};
}
// An event with neither parameters nor screen; most clients are expected to record it with no
// parameters, and TikTok with an empty parameter set.
AnalyticsEvent bare() { return {"EmojiScreenPresented", std::nullopt, std::nullopt, std::nullopt}; }

class AdaptersTest : public ::testing::Test {
protected:
    // The clients are reached through static calls or shared instances, so their configurations
    // and recorded events would otherwise carry over from one test to the next.
    void SetUp() override {
        clients::AppMetrica::resetForTesting();
        clients::AppsFlyer::shared().resetForTesting();
        clients::FacebookApplicationDelegate::shared().resetForTesting();
        clients::FirebaseApp::resetForTesting();
        clients::FirebaseAnalytics::resetForTesting();
        clients::TikTokBusiness::resetForTesting();
    }
};

TEST_F(AdaptersTest, AmplitudeTracksEventsUnderTheConfiguredClient) {
    bool configured = false;
    // The hook runs during construction and sees the adapter's default queue size of 30; the flush
    // interval it sets must survive, which the checks below confirm.
    common::AmplitudeLibrary amplitude("amplitude-key", "USER-1", [&](clients::AmplitudeConfiguration& configuration) {
        EXPECT_EQ(configuration.flushQueueSize, 30);
        configuration.flushIntervalMillis = 5'000;
        configured = true;
    });
    EXPECT_TRUE(configured);
    const auto& configuration = amplitude.amplitude().configuration();
    EXPECT_EQ(configuration.apiKey, "amplitude-key");
    EXPECT_EQ(configuration.flushQueueSize, 30);
    EXPECT_EQ(configuration.flushIntervalMillis, 5'000);
    EXPECT_EQ(configuration.logger, clients::AmplitudeLogger::console);
    EXPECT_EQ(amplitude.amplitude().userId(), "USER-1");

    amplitude.send(launched());
    amplitude.send(bare());
    EXPECT_EQ(amplitude.amplitude().trackedEvents(),
              (std::vector<clients::AmplitudeEvent>{{"AppLaunched", AnalyticsParams{{"count", std::int64_t{3}}}},
                                                    {"EmojiScreenPresented", std::nullopt}}));

    // Without a hook or a user ID, the client has no user and keeps the default flush interval of
    // 30'000 ms.
    common::AmplitudeLibrary anonymous("amplitude-key", std::nullopt);
    EXPECT_EQ(anonymous.amplitude().userId(), std::nullopt);
    EXPECT_EQ(anonymous.amplitude().configuration().flushIntervalMillis, 30'000);
}

TEST_F(AdaptersTest, AppMetricaReportsEveryEventAfterActivation) {
    // The hook sees the configuration before activation, so turning session tracking off must show
    // in the active configuration read below.
    common::AppMetricaLibrary appMetrica("metrica-key", [](clients::AppMetricaConfiguration& configuration) {
        configuration.sessionTracking = false;
    });
    ASSERT_TRUE(clients::AppMetrica::activeConfiguration().has_value());
    EXPECT_EQ(clients::AppMetrica::activeConfiguration()->apiKey, "metrica-key");
    EXPECT_FALSE(clients::AppMetrica::activeConfiguration()->sessionTracking);

    // The adapter accepts the parameterised event, and both sends reach the client's report list
    // in the order they were made.
    EXPECT_TRUE(appMetrica.accepts(launched()));
    appMetrica.send(launched());
    appMetrica.send(bare());
    EXPECT_EQ(clients::AppMetrica::reportedEvents(),
              (std::vector<clients::AppMetricaEvent>{{"AppLaunched", AnalyticsParams{{"count", std::int64_t{3}}}},
                                                     {"EmojiScreenPresented", std::nullopt}}));
}

TEST_F(AdaptersTest, AppsFlyerConfiguresTheSharedClientAndRunsItsHookOnEachActivation) {
    auto& client = clients::AppsFlyer::shared();
    bool configured = false;
    // make returns a shared pointer and the adapter becomes the shared client's delegate; the hook
    // runs on that same shared client, after the developer key and app ID have been set.
    auto appsFlyer = common::AppsFlyerLibrary::make("flyer-key", "1234567890", [&](clients::AppsFlyer& shared) {
        EXPECT_EQ(&shared, &client);
        EXPECT_TRUE(shared.hasDevKey());
        EXPECT_TRUE(shared.hasAppleAppID());
        configured = true;
    });
    EXPECT_TRUE(configured);
    EXPECT_EQ(client.delegate().get(), static_cast<clients::AppsFlyerDelegate*>(appsFlyer.get()));

    auto& center = foundation::NotificationCenter::defaultCenter();
    // The activation hook is still unset at this point, so this post must not call anything and
    // must not fail.
    center.post(sys::kApplicationDidBecomeActiveNotification);  // no hook yet: nothing happens

    std::promise<std::exception_ptr> started;
    int activations = 0;
    // Runs on each activation: both runs set the user ID and the timeout, but only the first
    // starts the client, so two posts give a startCount of 1.
    appsFlyer->onApplicationDidBecomeActive = [&](clients::AppsFlyer& shared) {
        ++activations;
        shared.setCustomerUserID("USER-1");
        shared.waitForTrackingAuthorization(std::chrono::seconds(60));
        if (activations == 1) {
            // The completion may run on another thread, so the test blocks on the promise's future
            // to read its error, which must be null.
            shared.start([&](const clients::ConversionData&, std::exception_ptr error) { started.set_value(error); });
        }
    };
    center.post(sys::kApplicationDidBecomeActiveNotification);
    center.post(sys::kApplicationDidBecomeActiveNotification);
    EXPECT_EQ(activations, 2);
    EXPECT_EQ(started.get_future().get(), nullptr);
    EXPECT_EQ(client.customerUserID(), "USER-1");
    EXPECT_EQ(client.trackingAuthorizationTimeout(), std::chrono::seconds(60));
    EXPECT_EQ(client.startCount(), 1);

    int configureCalls = 0;
    // configure runs the given hook on the shared client once per call, also after construction.
    appsFlyer->configure([&](clients::AppsFlyer&) { ++configureCalls; });
    EXPECT_EQ(configureCalls, 1);

    appsFlyer->send(launched());
    appsFlyer->send(bare());
    EXPECT_EQ(client.loggedEvents(),
              (std::vector<clients::AppsFlyerEvent>{{"AppLaunched", AnalyticsParams{{"count", std::int64_t{3}}}},
                                                    {"EmojiScreenPresented", std::nullopt}}));

    // Once the adapter is gone, an activation reaches nobody.
    appsFlyer.reset();
    center.post(sys::kApplicationDidBecomeActiveNotification);
    EXPECT_EQ(activations, 2);
}

TEST_F(AdaptersTest, AppsFlyerClientRefusesToStartWithoutItsKeys) {
    std::promise<std::exception_ptr> started;
    // The fixture cleared the keys, so start hands an AppsFlyerError to the completion instead of
    // throwing, and the attempt is not counted as a start.
    clients::AppsFlyer::shared().start(
        [&](const clients::ConversionData&, std::exception_ptr error) { started.set_value(error); });
    EXPECT_THROW(std::rethrow_exception(started.get_future().get()), clients::AppsFlyerError);
    EXPECT_EQ(clients::AppsFlyer::shared().startCount(), 0);
}

TEST_F(AdaptersTest, FacebookForwardsLaunchAndOpenedURLsButNoEvents) {
    namespace fs = std::filesystem;
    // A bundle folder named after this process, holding an Info.plist with the Facebook app ID and
    // client token; the URL below with scheme fb1234 matches that app ID.
    const fs::path bundle = fs::temp_directory_path() / ("facebook-bundle-" + std::to_string(::getpid()));
    fs::create_directories(bundle);
    foundation::writePropertyList(bundle / "Info.plist",
                                  foundation::PropertyListDictionary{{"FacebookAppID", "1234"},
                                                                     {"FacebookClientToken", "token"}});
    foundation::Bundle::setMain(bundle);

    common::FacebookLibrary facebook;
    // The adapter accepts events, yet its send leaves no recorded list to check.
    EXPECT_TRUE(facebook.accepts(launched()));
    facebook.send(launched());

    auto& client = clients::FacebookApplicationDelegate::shared();
    // Launching without options marks the shared delegate as launched.
    facebook.applicationDidFinishLaunching(std::nullopt);
    EXPECT_TRUE(client.isLaunched());

    const auto own = *foundation::URL::parse("fb1234://authorize?code=1");
    const auto other = *foundation::URL::parse("https://example.com/page");
    // All three opens reach the client, but only URLs with the fb1234 scheme report true; the
    // source application is kept only when given as text, and an annotation is recorded only as
    // present or not.
    EXPECT_TRUE(facebook.applicationOpen(own, {}));
    EXPECT_FALSE(facebook.applicationOpen(other, {{clients::kOpenURLOptionSourceApplication, std::string("com.mail")},
                                                  {clients::kOpenURLOptionAnnotation, 42}}));
    EXPECT_TRUE(facebook.applicationOpen(own, {{clients::kOpenURLOptionSourceApplication, 7}}));

    const auto opened = client.openedURLs();
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_EQ(opened[0].sourceApplication, std::nullopt);
    EXPECT_FALSE(opened[0].hasAnnotation);
    EXPECT_EQ(opened[1].url, other);
    EXPECT_EQ(opened[1].sourceApplication, "com.mail");
    EXPECT_TRUE(opened[1].hasAnnotation);
    EXPECT_EQ(opened[2].sourceApplication, std::nullopt);  // not a text
    EXPECT_FALSE(opened[2].hasAnnotation);

    // Puts the shipped resources back as the main bundle when the environment names them, then
    // removes the temporary bundle.
    if (const char* resources = std::getenv("QUIMBEL_RESOURCES")) foundation::Bundle::setMain(resources);
    fs::remove_all(bundle);
}

TEST_F(AdaptersTest, FirebaseConfiguresTheDefaultAppThenLogsEveryEvent) {
    // Designated initializers give the adapter's options; the expected client options are built
    // from the Google app ID and sender ID, with the rest set one by one, and must match field for
    // field.
    common::FirebaseLibrary firebase({.apiKey = "api",
                                      .bundleID = "pro.velmorin.quimbel",
                                      .gcmSenderID = "sender",
                                      .googleAppID = "1:2:ios:3",
                                      .projectID = "project",
                                      .storageBucket = "bucket"});
    auto expected = clients::FirebaseOptions("1:2:ios:3", "sender");
    expected.apiKey = "api";
    expected.bundleID = "pro.velmorin.quimbel";
    expected.projectID = "project";
    expected.storageBucket = "bucket";
    EXPECT_EQ(clients::FirebaseApp::defaultAppOptions(), expected);

    firebase.send(launched());
    firebase.send(bare());
    EXPECT_EQ(clients::FirebaseAnalytics::loggedEvents(),
              (std::vector<clients::FirebaseAnalyticsEvent>{{"AppLaunched", AnalyticsParams{{"count", std::int64_t{3}}}},
                                                            {"EmojiScreenPresented", std::nullopt}}));
}

TEST_F(AdaptersTest, TikTokTracksScreensAsViewsAndOtherEventsWithTheirProperties) {
    // The last argument is the debug mode flag, checked to be off below.
    common::TikTokLibrary tikTok("token", "app", "tiktok-app", false);
    ASSERT_TRUE(clients::TikTokBusiness::configuration().has_value());
    EXPECT_EQ(clients::TikTokBusiness::configuration()->accessToken, "token");
    EXPECT_EQ(clients::TikTokBusiness::configuration()->appID, "app");
    EXPECT_EQ(clients::TikTokBusiness::configuration()->tikTokAppID, "tiktok-app");
    EXPECT_FALSE(clients::TikTokBusiness::configuration()->debugModeEnabled);

    // An event with a screen is expected as a view-content event named after the screen without
    // its parameters; events without a screen go as base events with theirs, and a missing
    // parameter set becomes an empty one.
    AnalyticsEvent screen = launched();
    screen.screen = "EmojiGrid";
    tikTok.send(launched());
    tikTok.send(bare());
    tikTok.send(screen);
    using Kind = clients::TikTokEvent::Kind;
    EXPECT_EQ(clients::TikTokBusiness::trackedEvents(),
              (std::vector<clients::TikTokEvent>{
                  {Kind::base, "AppLaunched", AnalyticsParams{{"count", std::int64_t{3}}}, std::nullopt},
                  {Kind::base, "EmojiScreenPresented", {}, std::nullopt},
                  {Kind::viewContent, "EmojiGrid", {}, std::nullopt},
              }));
}

}  // namespace
