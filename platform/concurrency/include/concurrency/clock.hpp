#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include <asio/any_io_executor.hpp>

namespace concurrency {

using Duration = std::chrono::steady_clock::duration;
using TimePoint = std::chrono::steady_clock::time_point;

// A call scheduled on a clock. cancel() stops it if it has not run yet; dropping the handle
// lets it happen.
class ScheduledCall {
public:
    ScheduledCall() = default;
    explicit ScheduledCall(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
    void cancel() const {
        if (cancel_) cancel_();
    }

private:
    std::function<void()> cancel_;
};

// The source of time for delays and timers. The system clock is the real one; tests install
// a VirtualClock and move time themselves.
class Clock {
public:
    virtual ~Clock() = default;
    virtual TimePoint now() const = 0;
    // Posts `call` to `executor` once `at` has come.
    virtual ScheduledCall schedule(TimePoint at, asio::any_io_executor executor, std::function<void()> call) = 0;

    ScheduledCall scheduleAfter(Duration delay, asio::any_io_executor executor, std::function<void()> call) {
        return schedule(now() + delay, std::move(executor), std::move(call));
    }

    static Clock& shared();
    // nullptr restores the system clock.
    static void setShared(std::shared_ptr<Clock> clock);
};

class SystemClock final : public Clock {
public:
    TimePoint now() const override;
    ScheduledCall schedule(TimePoint at, asio::any_io_executor executor, std::function<void()> call) override;
};

// Time that moves only when a test says so. Calls due at the same time run in the order they
// were scheduled.
class VirtualClock final : public Clock {
public:
    VirtualClock();
    TimePoint now() const override;
    ScheduledCall schedule(TimePoint at, asio::any_io_executor executor, std::function<void()> call) override;

    // Moves time forward step by step to every due call up to now() + delta, posting each
    // call when its time comes and then running the main actor until idle, so that calls
    // scheduled by those calls within the interval fire too. Work already posted to the main
    // actor runs first, at the present time. Called on the main thread; a call posted to an
    // actor runs there on its own, so a test waits for it.
    void advance(Duration delta);
    std::size_t pendingCount() const;

private:
    struct Entry;
    mutable std::mutex mutex_;
    TimePoint now_;
    std::uint64_t nextSequence_ = 0;
    std::vector<std::shared_ptr<Entry>> entries_;
};

}  // namespace concurrency
