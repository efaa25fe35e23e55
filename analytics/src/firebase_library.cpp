/*
 * Configures the default Firebase app in the constructor and logs each event by name with its
 * parameters unchanged.
 */
#include "analytics/firebase_library.hpp"

#include "client_parameters.hpp"
#include "clients/firebase.hpp"

namespace common {

FirebaseLibrary::FirebaseLibrary(const Configuration& configuration) {
    // The app id and sender id go to the options' constructor; the other four fields are set
    // afterwards.
    clients::FirebaseOptions options(configuration.googleAppID, configuration.gcmSenderID);
    options.apiKey = configuration.apiKey;
    options.bundleID = configuration.bundleID;
    options.projectID = configuration.projectID;
    options.storageBucket = configuration.storageBucket;
    clients::FirebaseApp::configure(options);
}

void FirebaseLibrary::send(const AnalyticsEvent& event) {
    clients::FirebaseAnalytics::logEvent(event.analyticsName, clientParameters(event));
}

}  // namespace common
