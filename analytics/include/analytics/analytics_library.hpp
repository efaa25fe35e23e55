#pragma once

#include "analytics/analytics_event.hpp"

namespace common {

// One service adapter: a filter and a delivery. Both are called from background threads,
// possibly at the same time for different events.
class AnalyticsLibrary {
public:
    virtual ~AnalyticsLibrary() = default;
    // Whether this adapter wants the event.
    virtual bool accepts(const AnalyticsEvent& event) const = 0;
    // Delivers the event to the service.
    virtual void send(const AnalyticsEvent& event) = 0;
};

// The base of every adapter: takes every event and delivers nothing until a subclass says
// otherwise.
class AbstractAnalyticsLibrary : public AnalyticsLibrary {
public:
    bool accepts(const AnalyticsEvent&) const override { return true; }
    void send(const AnalyticsEvent&) override {}
};

}  // namespace common
