#pragma once

#include <functional>
#include <memory>
#include <string>

#include "analytics/analytics_library.hpp"
#include "clients/apps_flyer.hpp"
#include "foundation/notification_center.hpp"

namespace common {

// Delivers events to the AppsFlyer attribution client and acts as its delegate. The client is
// started by whoever sets onApplicationDidBecomeActive, which runs each time the application
// becomes active.
class AppsFlyerLibrary : public AbstractAnalyticsLibrary,
                         public clients::AppsFlyerDelegate,
                         public std::enable_shared_from_this<AppsFlyerLibrary> {
public:
    using Configure = std::function<void(clients::AppsFlyer&)>;

    // Gives the shared client the developer key and the Apple app id, makes the adapter its
    // delegate, lets `configure` adjust the client, and observes the application's activation.
    // Made only through this factory: the client and the observer hold the adapter weakly.
    static std::shared_ptr<AppsFlyerLibrary> make(std::string devKey, std::string appleAppID,
                                                  Configure configure = nullptr);
    ~AppsFlyerLibrary() override;

    // Runs with the shared client each time the application becomes active (on the thread that
    // posts the activation, the main thread). Set and read on the main thread.
    std::function<void(clients::AppsFlyer&)> onApplicationDidBecomeActive;

    // Calls `configure` once, at once, with the shared client.
    void configure(const Configure& configure);

    void send(const AnalyticsEvent& event) override;

    void onConversionDataSuccess(const clients::ConversionData& data) override;
    void onConversionDataFail(const foundation::Error& error) override;

private:
    AppsFlyerLibrary() = default;
    void didBecomeActive();

    foundation::ObserverToken activationObserver_;
};

}  // namespace common
