/*
 * Initializes TikTok Business in the constructor with the credentials and debug flag; send turns
 * each event into one tracked event.
 */
#include "analytics/tiktok_library.hpp"

#include "client_parameters.hpp"
#include "clients/tiktok.hpp"

namespace common {

TikTokLibrary::TikTokLibrary(std::string accessToken, std::string appID, std::string tikTokAppID,
                             bool debugModeEnabled) {
    clients::TikTokConfig config(std::move(accessToken), std::move(appID), std::move(tikTokAppID));
    config.debugModeEnabled = debugModeEnabled;
    clients::TikTokBusiness::initialize(config);
}

void TikTokLibrary::send(const AnalyticsEvent& event) {
    clients::TikTokEvent tracked;
    // A screen takes precedence: the event's name and parameters are dropped, and the screen name
    // becomes the name of a view-content event.
    if (event.screen) {
        tracked.kind = clients::TikTokEvent::Kind::viewContent;
        tracked.name = *event.screen;
    } else {
        tracked.name = event.analyticsName;
        // Absent parameters become an empty set.
        tracked.properties = clientParameters(event).value_or(clients::EventParameters{});
    }
    clients::TikTokBusiness::trackEvent(std::move(tracked));
}

}  // namespace common
