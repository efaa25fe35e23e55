#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "concurrency/clock.hpp"
#include "concurrency/main_actor.hpp"

namespace concurrency::testing {

// Runs the main actor until `done` holds, waiting for work that other threads post to it;
// false when it does not hold within `timeout`.
inline bool runMainUntil(const std::function<bool()>& done,
                         std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    auto& mainActor = MainActor::shared();
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        mainActor.runUntilIdle();
        mainActor.context().run_one_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Installs a virtual clock as the shared clock for the life of the scope.
class VirtualTime {
public:
    VirtualTime() : clock_(std::make_shared<VirtualClock>()), start_(clock_->now()) { Clock::setShared(clock_); }
    ~VirtualTime() {
        MainActor::shared().runUntilIdle();
        Clock::setShared(nullptr);
    }
    VirtualTime(const VirtualTime&) = delete;
    VirtualTime& operator=(const VirtualTime&) = delete;

    VirtualClock& clock() { return *clock_; }
    void advance(Duration delta) { clock_->advance(delta); }
    // Virtual time since the scope began.
    Duration elapsed() const { return clock_->now() - start_; }

private:
    std::shared_ptr<VirtualClock> clock_;
    TimePoint start_;
};

}  // namespace concurrency::testing
