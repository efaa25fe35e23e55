/*
 * Delivers events to Amplitude through a client this adapter owns. The constructor builds the
 * client's configuration with defaults, lets the caller adjust it, creates the client and sets the
 * user id; each send tracks the event's name with its parameters unchanged.
 */
#include "analytics/amplitude_library.hpp"

#include "client_parameters.hpp"

namespace common {

namespace {

std::unique_ptr<clients::Amplitude> makeClient(std::string apiKey, const AmplitudeLibrary::Configure& configure) {
    clients::AmplitudeConfiguration configuration(std::move(apiKey));
    // These defaults are set before `configure` runs, so a caller can override any of them: a
    // queue size of 30, an interval of 30,000 ms and console logging.
    configuration.flushQueueSize = 30;
    configuration.flushIntervalMillis = 30'000;
    configuration.logger = clients::AmplitudeLogger::console;
    if (configure) configure(configuration);
    return std::make_unique<clients::Amplitude>(std::move(configuration));
}

}  // namespace

AmplitudeLibrary::AmplitudeLibrary(std::string apiKey, std::optional<std::string> userId, Configure configure)
    : amplitude_(makeClient(std::move(apiKey), configure)) {
    amplitude_->setUserId(std::move(userId));
}

void AmplitudeLibrary::send(const AnalyticsEvent& event) {
    amplitude_->track({event.analyticsName, clientParameters(event)});
}

}  // namespace common
