/*
 * Activates AppMetrica in the constructor, after the optional callback adjusts the configuration,
 * then reports each event by name with its parameters unchanged.
 */
#include "analytics/app_metrica_library.hpp"

#include "client_parameters.hpp"

namespace common {

AppMetricaLibrary::AppMetricaLibrary(std::string apiKey, Configure configure) {
    clients::AppMetricaConfiguration configuration(std::move(apiKey));
    if (configure) configure(configuration);
    clients::AppMetrica::activate(configuration);
}

void AppMetricaLibrary::send(const AnalyticsEvent& event) {
    clients::AppMetrica::reportEvent(event.analyticsName, clientParameters(event));
}

}  // namespace common
