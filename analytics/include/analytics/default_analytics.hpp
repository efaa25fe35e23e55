#pragma once

#include <memory>
#include <string>
#include <vector>

#include <asio/awaitable.hpp>

#include "analytics/analytics.hpp"
#include "analytics/analytics_library.hpp"
#include "concurrency/actor.hpp"

namespace common {

// The facade: fans each event out to its adapters. The actor guards only the adapter list and
// the debug flag. Each send starts a delivery task of its own on the shared pool, which logs
// "Sending <name> [<parameters>]" at debug level and offers the event to a snapshot of the
// adapters, in the order they were added: accepts() first, then send() when accepted. The
// deliveries of different events have no order among themselves and may overlap.
// A delivery holds the facade's state, so the facade may go away while one runs.
class DefaultAnalytics final : public concurrency::Actor, public Analytics {
public:
    using Libraries = std::vector<std::shared_ptr<AnalyticsLibrary>>;

    explicit DefaultAnalytics(Libraries libraries = {});

    // Appends adapters, in their order, after those already there. A delivery that has taken
    // its snapshot does not see them.
    asio::awaitable<void> add(Libraries libraries);

    asio::awaitable<void> setDebug(bool isDebug) override;
    void send(const AnalyticsEvent& event) override;
    // True from a send() until its delivery has offered the event to the adapters (or ended).
    bool hasPendingDeliveries() const override;

    // The parameters as the log shows them, one text per entry in the map's order:
    // 0:(key: "count", value: 3). Texts are quoted and escaped; doubles are written in their
    // shortest exact form with a fraction (2.5, 100000.0).
    static std::vector<std::string> describe(const AnalyticsParams& params);

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace common
