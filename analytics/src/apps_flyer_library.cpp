/*
 * Binds the adapter to the shared AppsFlyer client, which both sends events and calls back as
 * delegate. make() gives the client its keys and delegate, then registers an activation observer
 * that holds the adapter only weakly; the destructor removes that observer. The conversion
 * callbacks do nothing.
 */
#include "analytics/apps_flyer_library.hpp"

#include "client_parameters.hpp"
#include "sys/application.hpp"

namespace common {

std::shared_ptr<AppsFlyerLibrary> AppsFlyerLibrary::make(std::string devKey, std::string appleAppID,
                                                         Configure configure) {
    // The constructor is private, so std::make_shared cannot reach it and the pointer is built
    // from new.
    std::shared_ptr<AppsFlyerLibrary> library(new AppsFlyerLibrary());
    auto& client = clients::AppsFlyer::shared();
    client.setDevKey(std::move(devKey));
    client.setAppleAppID(std::move(appleAppID));
    client.setDelegate(library);
    if (configure) configure(client);

    // A strong capture would let the notification center keep the adapter alive, and the
    // destructor that removes the observer would then never run.
    std::weak_ptr<AppsFlyerLibrary> weak = library;
    library->activationObserver_ = foundation::NotificationCenter::defaultCenter().addObserver(
        sys::kApplicationDidBecomeActiveNotification, nullptr, [weak](const foundation::Notification&) {
            if (auto alive = weak.lock()) alive->didBecomeActive();
        });
    return library;
}

AppsFlyerLibrary::~AppsFlyerLibrary() {
    foundation::NotificationCenter::defaultCenter().removeObserver(activationObserver_);
}

void AppsFlyerLibrary::configure(const Configure& configure) { configure(clients::AppsFlyer::shared()); }

void AppsFlyerLibrary::didBecomeActive() {
    // Activation does nothing until someone sets the callback.
    if (onApplicationDidBecomeActive) onApplicationDidBecomeActive(clients::AppsFlyer::shared());
}

void AppsFlyerLibrary::send(const AnalyticsEvent& event) {
    clients::AppsFlyer::shared().logEvent(event.analyticsName, clientParameters(event));
}

void AppsFlyerLibrary::onConversionDataSuccess(const clients::ConversionData&) {}

void AppsFlyerLibrary::onConversionDataFail(const foundation::Error&) {}

}  // namespace common
