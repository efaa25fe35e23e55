/*
 * Wraps one asio io_context that the caller drives from its own thread. A work guard keeps run()
 * blocking until stop(); the other run methods restart a stopped context and run ready handlers
 * one at a time, so a caller can pump it for a budget, until idle, or until a condition holds.
 */
#include "concurrency/main_actor.hpp"

#include <chrono>

#include <asio/post.hpp>

namespace concurrency {

MainActor& MainActor::shared() {
    // Never destroyed: work posted from other threads may still arrive while the process exits.
    static MainActor* const instance = new MainActor();
    return *instance;
}

// thread_ records the thread that created the shared instance, which isCurrentThread compares
// against.
MainActor::MainActor() : keepRunning_(asio::make_work_guard(context_)), thread_(std::this_thread::get_id()) {}

void MainActor::post(std::function<void()> work) { asio::post(context_, std::move(work)); }

ScheduledCall MainActor::postAfter(Duration delay, std::function<void()> work) {
    return Clock::shared().scheduleAfter(delay, executor(), std::move(work));
}

void MainActor::run() {
    if (context_.stopped()) context_.restart();
    context_.run();
}

std::size_t MainActor::runFor(Duration budget) {
    if (context_.stopped()) context_.restart();
    const auto deadline = std::chrono::steady_clock::now() + budget;
    std::size_t count = 0;
    while (std::chrono::steady_clock::now() < deadline && context_.poll_one() > 0) ++count;
    return count;
}

std::size_t MainActor::runUntilIdle() {
    if (context_.stopped()) context_.restart();
    std::size_t count = 0;
    while (context_.poll_one() > 0) ++count;
    return count;
}

bool MainActor::runUntil(const std::function<bool()>& done, Duration timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // The condition is checked before the deadline, so one that already holds returns true even
    // with a zero timeout.
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        // Short slices keep done() checked often; the 1 ms sleep avoids spinning while nothing is
        // ready.
        if (runFor(std::chrono::milliseconds(10)) == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void MainActor::stop() { context_.stop(); }

bool MainActor::isCurrentThread() const { return std::this_thread::get_id() == thread_; }

}  // namespace concurrency
