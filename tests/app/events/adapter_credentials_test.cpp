// The adapters run as start-up runs them, with recognisable fake credentials; no log line may
// carry any of them.
#include <cstdlib>
#include <filesystem>
#include <future>

#include <asio/co_spawn.hpp>
#include <asio/use_future.hpp>
#include <gtest/gtest.h>

#include "analytics/app_metrica_library.hpp"
#include "analytics/apps_flyer_library.hpp"
#include "analytics/default_analytics.hpp"
#include "analytics/facebook_library.hpp"
#include "analytics/firebase_library.hpp"
#include "analytics/tiktok_library.hpp"
#include "clients/firebase.hpp"
#include "clients/tiktok.hpp"
#include "events/event.hpp"
#include "events/quimbel_amplitude_library.hpp"
#include "foundation/bundle.hpp"
#include "foundation/logger.hpp"
#include "foundation/notification_center.hpp"
#include "sys/application.hpp"

namespace {

namespace fs = std::filesystem;

// Every fake credential handed to an adapter below, the Facebook app id included. A log message
// containing any one of them fails the test.
const std::vector<std::string> secrets = {
    "SECRET-FIREBASE-API-KEY",   "SECRET-FIREBASE-BUNDLE",  "SECRET-FIREBASE-SENDER", "SECRET-FIREBASE-APP",
    "SECRET-FIREBASE-PROJECT",   "SECRET-FIREBASE-BUCKET",  "SECRET-AMPLITUDE-KEY",   "SECRET-METRICA-KEY",
    "SECRET-FLYER-KEY",          "SECRET-FLYER-APPLE-ID",   "SECRET-TIKTOK-TOKEN",    "SECRET-TIKTOK-APPLE-ID",
    "SECRET-TIKTOK-APP",         "SECRET-USER-ID",          "SECRET-FACEBOOK-TOKEN",  "9876543210",
};

TEST(AdapterCredentialsTest, NoLogLineCarriesACredential) {
    // The process id keeps concurrent runs from sharing one temporary bundle folder.
    const fs::path bundle = fs::temp_directory_path() / ("credentials-bundle-" + std::to_string(::getpid()));
    fs::create_directories(bundle);
    // The Facebook adapter is built without arguments, so its app id and client token go in only
    // through this Info.plist of the main bundle.
    foundation::writePropertyList(bundle / "Info.plist",
                                  foundation::PropertyListDictionary{{"FacebookAppID", "9876543210"},
                                                                     {"FacebookClientToken", "SECRET-FACEBOOK-TOKEN"}});
    foundation::Bundle::setMain(bundle);
    // Created before any adapter exists, so lines written while the adapters are set up are
    // captured too.
    foundation::LogCapture capture;

    auto analytics = std::make_shared<common::DefaultAnalytics>();
    auto facebook = std::make_shared<common::FacebookLibrary>();
    auto appsFlyer = common::AppsFlyerLibrary::make("SECRET-FLYER-KEY", "SECRET-FLYER-APPLE-ID");
    std::promise<void> started;
    // Runs when the application-became-active notification posted below reaches the AppsFlyer
    // adapter. The promise is fulfilled only from start's completion, which the test waits for
    // before sending events.
    appsFlyer->onApplicationDidBecomeActive = [&](clients::AppsFlyer& client) {
        client.setCustomerUserID("SECRET-USER-ID");
        client.waitForTrackingAuthorization(std::chrono::seconds(60));
        client.start([&](const clients::ConversionData&, std::exception_ptr) { started.set_value(); });
    };
    auto amplitude = std::make_shared<quimbel::QuimbelAmplitudeLibrary>("SECRET-AMPLITUDE-KEY", "SECRET-USER-ID");
    const common::DefaultAnalytics::Libraries libraries = {
        std::make_shared<common::FirebaseLibrary>(common::FirebaseLibrary::Configuration{
            "SECRET-FIREBASE-API-KEY", "SECRET-FIREBASE-BUNDLE", "SECRET-FIREBASE-SENDER", "SECRET-FIREBASE-APP",
            "SECRET-FIREBASE-PROJECT", "SECRET-FIREBASE-BUCKET"}),
        amplitude,
        std::make_shared<common::AppMetricaLibrary>("SECRET-METRICA-KEY"),
        appsFlyer,
        facebook,
        std::make_shared<common::TikTokLibrary>("SECRET-TIKTOK-TOKEN", "SECRET-TIKTOK-APPLE-ID", "SECRET-TIKTOK-APP",
                                                false),
    };
    auto adding = analytics->add(libraries);
    // add gives an awaitable. It is spawned on the shared pool, and get() blocks until every
    // library is added, rethrowing any exception from it.
    asio::co_spawn(concurrency::sharedPool(), std::move(adding), asio::use_future).get();

    facebook->applicationDidFinishLaunching(std::nullopt);
    // An incoming link carrying the Facebook token in its query, so the open-URL path is logged
    // with a credential close at hand.
    facebook->applicationOpen(*foundation::URL::parse("fb9876543210://authorize?access_token=SECRET-FACEBOOK-TOKEN"),
                              {});
    foundation::NotificationCenter::defaultCenter().post(sys::kApplicationDidBecomeActiveNotification);
    started.get_future().get();

    analytics->send(quimbel::Event("OnboardingWelcomePresented", std::nullopt, std::nullopt,
                                   quimbel::Event::Onboarding{"Welcome", 1}));
    analytics->send(quimbel::Event::settingsPresented(quimbel::SettingsOrigin::emojiBarButton));
    // TikTok tracks on its own schedule, so the loop polls every millisecond for up to 5 seconds
    // until both events have arrived.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (clients::TikTokBusiness::trackedEvents().size() < 2 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(clients::TikTokBusiness::trackedEvents().size(), 2u);
    // Amplitude receives only the onboarding page event, because the Quimbel adapter turns down
    // the settings event.
    ASSERT_EQ(amplitude->amplitude().trackedEvents().size(), 1u);

    const auto lines = capture.lines();
    // More than 10 lines shows that logging really ran, so the search below cannot pass on an
    // empty capture.
    EXPECT_GT(lines.size(), 10u);
    for (const auto& line : lines) {
        for (const auto& secret : secrets) {
            EXPECT_EQ(line.message.find(secret), std::string::npos) << line.category << ": " << line.message;
        }
    }

    // Points the main bundle back at the resources folder when QUIMBEL_RESOURCES names one, then
    // deletes the temporary bundle.
    if (const char* resources = std::getenv("QUIMBEL_RESOURCES")) foundation::Bundle::setMain(resources);
    fs::remove_all(bundle);
}

}  // namespace
