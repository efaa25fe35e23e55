#pragma once

#include <optional>
#include <type_traits>

#include "analytics/analytics_event.hpp"
#include "clients/event_parameters.hpp"

namespace common {

// The outside clients take the parameters as they are: each text key and each value unchanged.
static_assert(std::is_same_v<AnalyticsParams, clients::EventParameters>);

inline const std::optional<clients::EventParameters>& clientParameters(const AnalyticsEvent& event) {
    return event.analyticsParams;
}

}  // namespace common
