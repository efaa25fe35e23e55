#pragma once

// What the emoji models send to the services: analytics events and volume changes, in one
// journal so that their order shows.

#include <memory>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

#include "analytics/analytics.hpp"
#include "app/device_volume.hpp"
#include "registry/registry.hpp"

namespace emoji_test {

class ServiceJournal {
public:
    // Each entry is an event or a volume level.
    using Entry = std::variant<common::AnalyticsEvent, float>;

    void add(Entry entry) {
        std::lock_guard lock(mutex_);
        entries_.push_back(std::move(entry));
    }
    std::vector<Entry> entries() const {
        std::lock_guard lock(mutex_);
        return entries_;
    }
    std::vector<common::AnalyticsEvent> events() const {
        std::vector<common::AnalyticsEvent> events;
        for (const auto& entry : entries()) {
            if (const auto* event = std::get_if<common::AnalyticsEvent>(&entry)) events.push_back(*event);
        }
        return events;
    }
    void clear() {
        std::lock_guard lock(mutex_);
        entries_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
};

class JournalAnalytics final : public common::Analytics {
public:
    explicit JournalAnalytics(ServiceJournal& journal) : journal_(journal) {}
    asio::awaitable<void> setDebug(bool) override { co_return; }
    void send(const common::AnalyticsEvent& event) override { journal_.add(event); }

private:
    ServiceJournal& journal_;
};

class JournalVolume final : public quimbel::DeviceVolume {
public:
    explicit JournalVolume(ServiceJournal& journal) : journal_(journal) {}
    void setVolume(float level) override { journal_.add(level); }

private:
    ServiceJournal& journal_;
};

// Files the fakes in the shared registry for the life of the test.
inline void registerJournal(ServiceJournal& journal) {
    common::sharedRegistry().registerService<common::Analytics>(std::make_shared<JournalAnalytics>(journal));
    common::sharedRegistry().registerService<quimbel::DeviceVolume>(std::make_shared<JournalVolume>(journal));
}

// An event as the emoji models send it: the name and the entry's name, no other context.
inline common::AnalyticsEvent emojiEvent(const std::string& name, const std::string& emojiName) {
    return common::AnalyticsEvent{name, common::AnalyticsParams{{"emoji_name", emojiName}}, std::nullopt, std::nullopt};
}

}  // namespace emoji_test
