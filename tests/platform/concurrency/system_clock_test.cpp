/*
 * Checks timing against the real clock, with the shared clock cleared first so the steady clock
 * drives it. A delayed call posted to the main actor must run on the main thread and no sooner
 * than its delay, a cancelled call must never run, and an actor coroutine asleep for an hour must
 * end once its task is cancelled.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "concurrency/actor.hpp"
#include "concurrency/clock.hpp"
#include "concurrency/main_actor.hpp"
#include "concurrency/task.hpp"
#include "main_loop.hpp"

namespace concurrency {
namespace {

using namespace std::chrono_literals;
using testing::runMainUntil;

TEST(SystemClock, ADelayedCallRunsOnItsExecutorNoSoonerThanDueAndACancelledOneNever) {
    Clock::setShared(nullptr);
    auto& mainActor = MainActor::shared();
    const auto start = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point ranAt;
    bool onMainThread = false;
    bool cancelledRan = false;
    auto due = mainActor.postAfter(50ms, [&] {
        ranAt = std::chrono::steady_clock::now();
        onMainThread = mainActor.isCurrentThread();
    });
    // This call has the shorter delay, so it would run first if the cancel did not take; the
    // cancel comes before the main loop runs at all.
    auto cancelled = mainActor.postAfter(20ms, [&] { cancelledRan = true; });
    cancelled.cancel();

    ASSERT_TRUE(runMainUntil([&] { return onMainThread; }));
    EXPECT_GE(ranAt - start, 50ms);
    EXPECT_FALSE(cancelledRan);
}

struct Nap {
    std::atomic<bool> done{false};
    std::atomic<bool> cancelled{false};
};

asio::awaitable<void> napOnActor(std::shared_ptr<Nap> nap) {
    try {
        // The hour-long sleep can only end early through cancellation, so done turning true within
        // the test shows the cancel reached it.
        co_await sleep(1h);
    } catch (const CancellationError&) {
        nap->cancelled = true;
    }
    nap->done = true;
}

TEST(SystemClock, ATaskSleepingOnAnActorEndsWhenCancelled) {
    Clock::setShared(nullptr);
    Actor actor;
    auto nap = std::make_shared<Nap>();
    auto task = spawn(actor.executor(), napOnActor(nap));
    std::this_thread::sleep_for(20ms);
    task.cancel();
    ASSERT_TRUE(runMainUntil([&] { return nap->done.load(); }));
    EXPECT_TRUE(nap->cancelled);
}

}  // namespace
}  // namespace concurrency
