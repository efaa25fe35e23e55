#pragma once

// The services the introduction and the settings sheet resolve, made for a test: a fresh data
// folder and permission store, the shipped resources as the bundle, analytics that record
// every event, a configuration with chosen values, the wording gate and an Info dictionary.

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "analytics/analytics.hpp"
#include "app/app_access.hpp"
#include "app_test_support.hpp"
#include "foundation/bundle.hpp"
#include "foundation/property_list.hpp"
#include "registry/registry.hpp"

namespace quimbel::testing {

class RecordingAnalytics final : public common::Analytics {
public:
    asio::awaitable<void> setDebug(bool) override { co_return; }
    void send(const common::AnalyticsEvent& event) override {
        std::lock_guard lock(mutex_);
        events_.push_back(event);
    }
    std::vector<common::AnalyticsEvent> events() const {
        std::lock_guard lock(mutex_);
        return events_;
    }
    void clear() {
        std::lock_guard lock(mutex_);
        events_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::vector<common::AnalyticsEvent> events_;
};

class ScreenServices {
public:
    explicit ScreenServices(sys::PermissionPolicy permissions = sys::PermissionPolicy::deny) : home_(permissions) {
        foundation::Bundle::setMain(TemporaryAppHome::shippedResources());
        common::sharedRegistry().registerService<common::Analytics>(analytics_);
        common::sharedRegistry().registerService<AppAccess>(AppAccess{});
        setConfig({});
        setInfo({});
    }

    // Every key not given reads as false or empty text. The shipped bundle's version is
    // "1.0.0": a "FeatureGateVersion" of "1.0.0" locks the wording.
    void setConfig(std::map<std::string, std::string> values) { registerConfig(std::move(values)); }
    void setInfo(foundation::PropertyListDictionary info) {
        common::sharedRegistry().registerService<foundation::PropertyListDictionary>(std::move(info));
    }

    RecordingAnalytics& analytics() { return *analytics_; }
    std::vector<common::AnalyticsEvent> events() const { return analytics_->events(); }
    std::vector<std::string> eventNames() const {
        std::vector<std::string> names;
        for (const auto& event : analytics_->events()) names.push_back(event.analyticsName);
        return names;
    }
    const TemporaryAppHome& home() const { return home_; }

private:
    TemporaryAppHome home_;
    std::shared_ptr<RecordingAnalytics> analytics_ = std::make_shared<RecordingAnalytics>();
};

}  // namespace quimbel::testing
