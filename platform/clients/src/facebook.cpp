/*
 * Records the Facebook launch and the URLs opened later, in one process-wide state. Launch reads
 * the app id and client token from the main bundle and keeps the id only when both are non-empty.
 * Opening a URL then compares its scheme with "fb" plus that id under the mutex. Every opened URL,
 * handled or not, goes to a bounded record.
 */
#include "clients/facebook.hpp"

#include <mutex>

#include "foundation/bundle.hpp"
#include "foundation/logger.hpp"
#include "recent_calls.hpp"

namespace clients {

namespace {

struct State {
    const foundation::Logger log{"Platform", "Facebook"};
    std::mutex mutex;
    bool launched = false;
    std::optional<std::string> appID;
    RecentCalls<FacebookOpenedURL> openedURLs;
};

State& state() {
    // Allocated once and never destroyed, so it stays valid for calls made during exit.
    static State* const shared = new State();
    return *shared;
}

}  // namespace

FacebookApplicationDelegate& FacebookApplicationDelegate::shared() {
    static FacebookApplicationDelegate* const delegate = new FacebookApplicationDelegate();
    return *delegate;
}

void FacebookApplicationDelegate::applicationDidFinishLaunching(const std::optional<ApplicationOptions>& launchOptions) {
    const auto& bundle = foundation::Bundle::main();
    const auto appID = bundle.infoString("FacebookAppID");
    const auto clientToken = bundle.infoString("FacebookClientToken");
    const bool configured = appID && !appID->empty() && clientToken && !clientToken->empty();
    state().log.debug("Launched with %ld launch options; app id and client token %s",
                      static_cast<long>(launchOptions ? launchOptions->size() : 0), configured ? "found" : "missing");
    std::lock_guard lock(state().mutex);
    state().launched = true;
    // Without both values the id is cleared, so no later URL is handled even though the app counts
    // as launched.
    state().appID = configured ? appID : std::nullopt;
}

bool FacebookApplicationDelegate::applicationOpen(const foundation::URL& url, std::optional<std::string> sourceApplication,
                                                  std::optional<std::any> annotation) {
    bool handled;
    {
        std::lock_guard lock(state().mutex);
        // Example: with app id "123", only a URL whose scheme is "fb123" is handled; before
        // launch, or without an id, no URL is handled.
        handled = state().launched && state().appID && url.scheme() == "fb" + *state().appID;
    }
    state().log.debug("Opened a URL: %s", handled ? "handled" : "not handled");
    // Only whether an annotation came is kept, not the annotation itself.
    state().openedURLs.add({url, std::move(sourceApplication), annotation.has_value()});
    return handled;
}

bool FacebookApplicationDelegate::isLaunched() const {
    std::lock_guard lock(state().mutex);
    return state().launched;
}

std::vector<FacebookOpenedURL> FacebookApplicationDelegate::openedURLs() const { return state().openedURLs.all(); }

void FacebookApplicationDelegate::resetForTesting() {
    {
        std::lock_guard lock(state().mutex);
        state().launched = false;
        state().appID.reset();
    }
    state().openedURLs.clear();
}

}  // namespace clients
