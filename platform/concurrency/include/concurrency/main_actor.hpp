#pragma once

#include <functional>
#include <thread>

#include <asio/io_context.hpp>

#include "concurrency/clock.hpp"

namespace concurrency {

// The main thread's run loop: views, models and the start-up task run here. The app runs it
// (run(), or runFor() between frames); tests drive it themselves (runUntilIdle()).
class MainActor {
public:
    using executor_type = asio::io_context::executor_type;

    static MainActor& shared();

    asio::io_context& context() { return context_; }
    executor_type executor() { return context_.get_executor(); }

    void post(std::function<void()> work);
    // Runs `work` after `delay` on the shared clock.
    ScheduledCall postAfter(Duration delay, std::function<void()> work);

    // Runs handlers until stop() (the program's loop when there is no window).
    void run();
    // Runs the handlers that are ready, and those they post, until none are left or the
    // time budget is spent; returns how many ran.
    std::size_t runFor(Duration budget);
    // Tests: runs handlers until the queue is empty; returns how many ran.
    std::size_t runUntilIdle();
    // Runs handlers, waiting for more, until `done` answers true (checked between handlers);
    // false when `timeout` of real time passes first.
    bool runUntil(const std::function<bool()>& done, Duration timeout);
    void stop();

    // True on the thread that runs the loop (the thread that created the main actor).
    bool isCurrentThread() const;

private:
    MainActor();
    asio::io_context context_;
    asio::executor_work_guard<executor_type> keepRunning_;
    std::thread::id thread_;
};

}  // namespace concurrency
