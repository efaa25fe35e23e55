#pragma once

#include <functional>
#include <string>

#include "analytics/analytics_library.hpp"
#include "clients/app_metrica.hpp"

namespace common {

// Delivers events to AppMetrica, which it activates with the key on creation.
class AppMetricaLibrary : public AbstractAnalyticsLibrary {
public:
    using Configure = std::function<void(clients::AppMetricaConfiguration&)>;

    explicit AppMetricaLibrary(std::string apiKey, Configure configure = nullptr);

    void send(const AnalyticsEvent& event) override;
};

}  // namespace common
