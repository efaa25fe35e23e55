#pragma once

#include <chrono>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "clients/event_parameters.hpp"
#include "foundation/error.hpp"

namespace clients {

using ConversionData = std::map<std::string, std::string>;

// Told about the install attribution once the client has started.
class AppsFlyerDelegate {
public:
    virtual ~AppsFlyerDelegate() = default;
    virtual void onConversionDataSuccess(const ConversionData& data) = 0;
    virtual void onConversionDataFail(const foundation::Error& error) = 0;
};

struct AppsFlyerEvent {
    std::string name;
    std::optional<EventParameters> values;
    bool operator==(const AppsFlyerEvent&) const = default;
};

// Why the attribution client could not start.
class AppsFlyerError : public foundation::Error {
public:
    explicit AppsFlyerError(std::string description);
};

// The process-wide client of the AppsFlyer attribution service. It starts once it has its
// developer key and Apple app id; its delegate is held weakly. Each call is logged at debug
// level (category "AppsFlyer"), never a key or the customer user id. Safe from any thread.
class AppsFlyer {
public:
    using StartCompletion = std::function<void(const ConversionData& data, std::exception_ptr error)>;

    static AppsFlyer& shared();

    void setDevKey(std::string devKey);
    void setAppleAppID(std::string appleAppID);
    void setDelegate(std::weak_ptr<AppsFlyerDelegate> delegate);
    void setCustomerUserID(std::optional<std::string> customerUserID);
    // How long start() waits for the user's answer to the tracking prompt.
    void waitForTrackingAuthorization(std::chrono::seconds timeout);
    // Starts the client. On a thread of the shared pool, the delegate then receives the
    // conversion data and `completion` runs with it, or with an AppsFlyerError when the
    // developer key or the Apple app id is missing.
    void start(StartCompletion completion);
    void logEvent(const std::string& name, const std::optional<EventParameters>& values);

    bool hasDevKey() const;
    bool hasAppleAppID() const;
    std::shared_ptr<AppsFlyerDelegate> delegate() const;
    std::optional<std::string> customerUserID() const;
    std::optional<std::chrono::seconds> trackingAuthorizationTimeout() const;
    int startCount() const;
    // The most recent logged events, oldest first.
    std::vector<AppsFlyerEvent> loggedEvents() const;
    void resetForTesting();

    struct State;

private:
    AppsFlyer();
    std::shared_ptr<State> state_;
};

}  // namespace clients
