#pragma once

#include <asio/awaitable.hpp>

#include "analytics/analytics_event.hpp"

namespace common {

// The analytics facade as senders use it.
class Analytics {
public:
    virtual ~Analytics() = default;
    // Switches debug mode: while it is on, events are logged as skipped and not delivered.
    virtual asio::awaitable<void> setDebug(bool isDebug) = 0;
    // Hands one event to the facade and returns at once, from any thread.
    virtual void send(const AnalyticsEvent& event) = 0;
    // Whether an event handed over is still on its way to the adapters (a process about to end
    // waits for it); from any thread.
    virtual bool hasPendingDeliveries() const { return false; }
};

}  // namespace common
