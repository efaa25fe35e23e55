#pragma once

// The app's services the benchmarks fill with stand-ins: analytics that sends nothing, and a
// device volume that is never changed.
#include "analytics/analytics.hpp"
#include "app/device_volume.hpp"

namespace bench {

class SilentAnalytics final : public common::Analytics {
public:
    asio::awaitable<void> setDebug(bool) override { co_return; }
    void send(const common::AnalyticsEvent&) override {}
};

class FixedVolume final : public quimbel::DeviceVolume {
public:
    void setVolume(float) override {}
};

}  // namespace bench
