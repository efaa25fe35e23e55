/*
 * Holds the AppsFlyer settings behind one mutex, counts successful starts and keeps a bounded
 * record of logged events. start checks the developer key and the app id, then hands the outcome
 * to the shared pool. There the delegate receives the conversion data before the completion gets
 * the same data and any error. Setters log only that a value changed, never the value.
 */
#include "clients/apps_flyer.hpp"

#include <asio/post.hpp>

#include "concurrency/actor.hpp"
#include "foundation/logger.hpp"
#include "recent_calls.hpp"

namespace clients {

struct AppsFlyer::State {
    const foundation::Logger log{"Platform", "AppsFlyer"};
    mutable std::mutex mutex;
    std::optional<std::string> devKey;
    std::optional<std::string> appleAppID;
    // Weak, so the client never keeps a delegate alive; it is locked to a strong pointer only when
    // start needs it.
    std::weak_ptr<AppsFlyerDelegate> delegate;
    std::optional<std::string> customerUserID;
    std::optional<std::chrono::seconds> trackingTimeout;
    // Counts only the starts that passed the key and app id check.
    int startCount = 0;
    RecentCalls<AppsFlyerEvent> events;
};

AppsFlyerError::AppsFlyerError(std::string description)
    : foundation::Error("AppsFlyer", 1, std::move(description)) {}

AppsFlyer& AppsFlyer::shared() {
    static AppsFlyer* const client = new AppsFlyer();
    return *client;
}

AppsFlyer::AppsFlyer() : state_(std::make_shared<State>()) {}

void AppsFlyer::setDevKey(std::string devKey) {
    state_->log.debug("Developer key set");
    std::lock_guard lock(state_->mutex);
    state_->devKey = std::move(devKey);
}

void AppsFlyer::setAppleAppID(std::string appleAppID) {
    state_->log.debug("Apple app id set");
    std::lock_guard lock(state_->mutex);
    state_->appleAppID = std::move(appleAppID);
}

void AppsFlyer::setDelegate(std::weak_ptr<AppsFlyerDelegate> delegate) {
    state_->log.debug("Delegate set");
    std::lock_guard lock(state_->mutex);
    state_->delegate = std::move(delegate);
}

void AppsFlyer::setCustomerUserID(std::optional<std::string> customerUserID) {
    state_->log.debug(customerUserID ? "Customer user id set" : "Customer user id cleared");
    std::lock_guard lock(state_->mutex);
    state_->customerUserID = std::move(customerUserID);
}

void AppsFlyer::waitForTrackingAuthorization(std::chrono::seconds timeout) {
    state_->log.debug("Waiting up to %ld s for the tracking authorisation", static_cast<long>(timeout.count()));
    std::lock_guard lock(state_->mutex);
    state_->trackingTimeout = timeout;
}

void AppsFlyer::start(StartCompletion completion) {
    std::exception_ptr error;
    {
        std::lock_guard lock(state_->mutex);
        // An empty key or app id counts as missing, so setting "" still refuses the start.
        if (!state_->devKey || state_->devKey->empty() || !state_->appleAppID || state_->appleAppID->empty()) {
            error = std::make_exception_ptr(AppsFlyerError("The developer key and the Apple app id are needed to start"));
        } else {
            ++state_->startCount;
        }
    }
    state_->log.debug(error ? "Start refused" : "Started");
    // Without a campaign behind the install, the attribution is organic.
    const ConversionData data = error ? ConversionData{} : ConversionData{{"af_status", "Organic"}};
    // Read after the lock above is released, because delegate() takes the same non-recursive mutex
    // and calling it inside that block would deadlock. A delegate its owner already released comes
    // back null and is simply not called.
    std::shared_ptr<AppsFlyerDelegate> delegate = error ? nullptr : this->delegate();
    // The delegate is held only while it is called: once the completion runs, the client keeps
    // nothing of it, and a delegate its owner lets go of is gone.
    asio::post(concurrency::sharedPool(), [completion = std::move(completion), delegate, data, error]() mutable {
        if (delegate) delegate->onConversionDataSuccess(data);
        delegate.reset();
        // An empty completion is skipped. On refusal it receives empty conversion data and the
        // error; on success it receives the organic data and no error.
        if (completion) completion(data, error);
    });
}

void AppsFlyer::logEvent(const std::string& name, const std::optional<EventParameters>& values) {
    state_->log.debug("Logging %s", name);
    state_->events.add({name, values});
}

bool AppsFlyer::hasDevKey() const {
    std::lock_guard lock(state_->mutex);
    // True even for an empty key, which start still refuses.
    return state_->devKey.has_value();
}

bool AppsFlyer::hasAppleAppID() const {
    std::lock_guard lock(state_->mutex);
    return state_->appleAppID.has_value();
}

std::shared_ptr<AppsFlyerDelegate> AppsFlyer::delegate() const {
    std::lock_guard lock(state_->mutex);
    return state_->delegate.lock();
}

std::optional<std::string> AppsFlyer::customerUserID() const {
    std::lock_guard lock(state_->mutex);
    return state_->customerUserID;
}

std::optional<std::chrono::seconds> AppsFlyer::trackingAuthorizationTimeout() const {
    std::lock_guard lock(state_->mutex);
    return state_->trackingTimeout;
}

int AppsFlyer::startCount() const {
    std::lock_guard lock(state_->mutex);
    return state_->startCount;
}

std::vector<AppsFlyerEvent> AppsFlyer::loggedEvents() const { return state_->events.all(); }

void AppsFlyer::resetForTesting() {
    {
        std::lock_guard lock(state_->mutex);
        state_->devKey.reset();
        state_->appleAppID.reset();
        state_->delegate.reset();
        state_->customerUserID.reset();
        state_->trackingTimeout.reset();
        state_->startCount = 0;
    }
    // The event record has its own lock and is cleared after the settings' lock is released.
    state_->events.clear();
}

}  // namespace clients
