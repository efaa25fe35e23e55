#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <asio/co_spawn.hpp>
#include <asio/use_future.hpp>

#include "analytics/analytics_library.hpp"
#include "concurrency/actor.hpp"

namespace analytics_test {

// Every call the recording adapters see, in the order they happen, as "A.accepts(Event)".
class Journal {
public:
    // Notifies under the lock: a test that saw its last entry may end, and destroy the journal,
    // as soon as it has the lock again, so nothing here may touch the journal after that.
    void add(std::string entry) {
        std::lock_guard lock(mutex_);
        entries_.push_back(std::move(entry));
        changed_.notify_all();
    }
    std::vector<std::string> entries() const {
        std::lock_guard lock(mutex_);
        return entries_;
    }
    // The entries about one event, in order.
    std::vector<std::string> about(const std::string& event) const {
        std::vector<std::string> selected;
        for (const auto& entry : entries()) {
            if (entry.find("(" + event + ")") != std::string::npos) selected.push_back(entry);
        }
        return selected;
    }
    bool waitFor(const std::string& entry, std::chrono::seconds timeout = std::chrono::seconds(5)) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, timeout, [&] {
            for (const auto& existing : entries_) {
                if (existing == entry) return true;
            }
            return false;
        });
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> entries_;
};

// Something a delivery can be held at until the test lets it go.
class Gate {
public:
    void wait() {
        std::unique_lock lock(mutex_);
        opened_.wait(lock, [this] { return open_; });
    }
    void open() {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        opened_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false;
};

class RecordingLibrary final : public common::AbstractAnalyticsLibrary {
public:
    RecordingLibrary(std::string label, Journal& journal, std::set<std::string> declined = {})
        : label_(std::move(label)), journal_(journal), declined_(std::move(declined)) {}

    // Holds send() of the named event at the gate.
    void holdSend(std::string event, Gate& gate) {
        heldEvent_ = std::move(event);
        gate_ = &gate;
    }

    bool accepts(const common::AnalyticsEvent& event) const override {
        journal_.add(label_ + ".accepts(" + event.analyticsName + ")");
        return declined_.count(event.analyticsName) == 0;
    }
    void send(const common::AnalyticsEvent& event) override {
        journal_.add(label_ + ".send(" + event.analyticsName + ")");
        if (gate_ != nullptr && event.analyticsName == heldEvent_) gate_->wait();
        journal_.add(label_ + ".sent(" + event.analyticsName + ")");
    }

private:
    std::string label_;
    Journal& journal_;
    std::set<std::string> declined_;
    std::string heldEvent_;
    Gate* gate_ = nullptr;
};

// Runs an actor operation to its end from the test's thread.
template <typename T>
T await(asio::awaitable<T> operation) {
    return asio::co_spawn(concurrency::sharedPool(), std::move(operation), asio::use_future).get();
}

inline bool eventually(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace analytics_test
