/*
 * Runs the start-up coroutine on the main actor. It builds and files the analytics facade, fetches
 * and files the configuration along with the access rules and the reminder scheduler, and only
 * then announces readiness. Each step is awaited before the next, so adapters join the facade in a
 * fixed order and every service is in the registry before "appIsReady" lets the router run its
 * ready steps.
 */
#include "startup_sequence.hpp"

#include "analytics/analytics.hpp"
#include "analytics/app_metrica_library.hpp"
#include "analytics/apps_flyer_library.hpp"
#include "analytics/default_analytics.hpp"
#include "analytics/firebase_library.hpp"
#include "analytics/tiktok_library.hpp"
#include "app/app_access.hpp"
#include "config/default_config.hpp"
#include "events/quimbel_amplitude_library.hpp"
#include "foundation/property_list.hpp"
#include "registry/registry.hpp"
#include "reminders/push_notification_scheduler.hpp"
#include "startup/app_readiness.hpp"
#include "startup/service_credentials.hpp"

namespace quimbel {

namespace {

// Appends one adapter, on the facade's actor.
asio::awaitable<void> append(std::shared_ptr<common::DefaultAnalytics> analytics,
                             std::shared_ptr<common::AnalyticsLibrary> adapter) {
    // The facade's add takes a batch, so the single adapter goes in as a batch of one; awaiting it
    // before returning keeps adapters in the order the caller appends them.
    common::DefaultAnalytics::Libraries libraries;
    libraries.push_back(std::move(adapter));
    auto add = analytics->add(std::move(libraries));
    co_await std::move(add);
}

// The facade with the adapters of the services whose credentials are all there, in order.
asio::awaitable<std::shared_ptr<common::DefaultAnalytics>> makeAnalytics(
    std::shared_ptr<ApplicationDelegate> delegate, std::optional<sys::ApplicationOptions> launchOptions) {
    auto analytics = std::make_shared<common::DefaultAnalytics>();
    const auto info = common::sharedRegistry().resolve<foundation::PropertyListDictionary>();
    // Captures info by reference; the lambda is used only inside this coroutine frame, where info
    // lives until the facade is built.
    const std::function<std::string(const std::string&)> read = [&info](const std::string& key) {
        return infoText(info, key);
    };

    // Firebase needs all six values; one missing key skips Firebase and leaves the other services
    // unaffected.
    if (auto keys = serviceCredentials(read, {"FirebaseAPIKey", "FirebaseBundleID", "FirebaseGCMSenderID",
                                              "FirebaseGoogleAppID", "FirebaseProjectID", "FirebaseStorageBucket"})) {
        common::FirebaseLibrary::Configuration configuration;
        configuration.apiKey = (*keys)[0];
        configuration.bundleID = (*keys)[1];
        configuration.gcmSenderID = (*keys)[2];
        configuration.googleAppID = (*keys)[3];
        configuration.projectID = (*keys)[4];
        configuration.storageBucket = (*keys)[5];
        auto adapter = std::make_shared<common::FirebaseLibrary>(configuration);
        auto add = append(analytics, adapter);
        co_await std::move(add);
    }
    if (auto keys = serviceCredentials(read, {"AmplitudeAPIKey"})) {
        // loadUserID creates and stores the installation id here if none exists, which also fills
        // the id the AppsFlyer hook later passes to its client.
        auto adapter = std::make_shared<QuimbelAmplitudeLibrary>((*keys)[0], delegate->loadUserID());
        auto add = append(analytics, adapter);
        co_await std::move(add);
    }
    if (auto keys = serviceCredentials(read, {"AppMetricaAPIKey"})) {
        auto adapter = std::make_shared<common::AppMetricaLibrary>((*keys)[0]);
        auto add = append(analytics, adapter);
        co_await std::move(add);
    }
    if (auto keys = serviceCredentials(read, {"AppsFlyerAPIKey", "AppsFlyerAppleAppID"})) {
        auto adapter = common::AppsFlyerLibrary::make((*keys)[0], (*keys)[1]);
        std::weak_ptr<ApplicationDelegate> weak = delegate;
        // Held weakly so that the adapter, owned by the registered facade, does not keep the
        // delegate alive; once the delegate is gone the hook does nothing.
        adapter->onApplicationDidBecomeActive = [weak](clients::AppsFlyer& client) {
            if (auto alive = weak.lock()) alive->launchAppsFlyerClient(client);
        };
        auto add = append(analytics, adapter);
        co_await std::move(add);
    }
    // The two Facebook values are only checked: the client reads them from the bundle itself.
    if (serviceCredentials(read, {"FacebookAppID", "FacebookClientToken"})) {
        auto adapter = std::make_shared<common::FacebookLibrary>();
        // The launch options reach the Facebook client here; they were moved into this coroutine
        // from the delegate's launching call.
        adapter->applicationDidFinishLaunching(launchOptions);
        // Publishing the adapter releases any URL opens that applicationOpenURL has been holding
        // for it.
        delegate->facebook().send(adapter);
        auto add = append(analytics, adapter);
        co_await std::move(add);
    }
    if (auto keys = serviceCredentials(read, {"TikTokAccessToken", "TikTokAppleAppID", "TikTokAppID"})) {
        auto adapter = std::make_shared<common::TikTokLibrary>((*keys)[0], (*keys)[1], (*keys)[2], false);
        auto add = append(analytics, adapter);
        co_await std::move(add);
    }
    co_return analytics;
}

// The configuration after its first fetch; when that fails, the shipped defaults, so that the
// splash does not wait for ever.
asio::awaitable<std::shared_ptr<common::Config>> makeConfig(std::shared_ptr<ApplicationDelegate> delegate) {
    try {
        // Only exceptions derived from std::exception are caught here; any other exception
        // propagates out of the start-up sequence before readiness is announced.
        auto create = common::DefaultConfig::create("ConfigDefaults");
        std::shared_ptr<common::Config> config = co_await std::move(create);
        co_return config;
    } catch (const std::exception& error) {
        delegate->log().error("Could not fetch the remote configuration, keeping the defaults: %@", error);
    }
    co_return common::DefaultConfig::withoutFetching();
}

}  // namespace

asio::awaitable<void> runStartupSequence(std::shared_ptr<ApplicationDelegate> delegate,
                                         std::optional<sys::ApplicationOptions> launchOptions) {
    auto& registry = common::sharedRegistry();
    auto makingAnalytics = makeAnalytics(delegate, std::move(launchOptions));
    auto analytics = co_await std::move(makingAnalytics);
    registry.registerService<common::Analytics>(analytics);

    auto makingConfig = makeConfig(delegate);
    auto config = co_await std::move(makingConfig);
    registry.registerService<common::Config>(config);
    registry.registerService<AppAccess>(AppAccess{});
    registry.registerService<PushNotificationScheduler>(std::make_shared<PushNotificationScheduler>());

    delegate->log().debug("Sending appDidFinishLaunching event");
    // This must stay last: the router's ready steps raise the volume through VolumeControl, which
    // resolves Config, and AppReadiness keeps the flag for a splash that subscribes later.
    AppReadiness::announce();
}

}  // namespace quimbel
