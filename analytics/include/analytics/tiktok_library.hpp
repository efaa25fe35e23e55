#pragma once

#include <string>

#include "analytics/analytics_library.hpp"

namespace common {

// Delivers events to TikTok for Business: an event that names a screen as a view of that
// screen (without parameters), every other one as an event with its parameters.
class TikTokLibrary : public AbstractAnalyticsLibrary {
public:
    TikTokLibrary(std::string accessToken, std::string appID, std::string tikTokAppID, bool debugModeEnabled);

    void send(const AnalyticsEvent& event) override;
};

}  // namespace common
