/*
 * Checks CheckedContinuation through withCheckedContinuation: a body receives the continuation,
 * and the awaiting coroutine resumes with the value passed to resume. A resume from a foreign
 * thread must continue on the waiter's own executor, and a second resume ends the process.
 * Dropping every copy of a continuation, or every promise of a Future, ends the waiter with
 * ContinuationAbandoned in the "Concurrency" domain.
 */
#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "concurrency/actor.hpp"
#include "concurrency/continuation.hpp"
#include "concurrency/future.hpp"
#include "concurrency/main_actor.hpp"
#include "concurrency/task.hpp"
#include "main_loop.hpp"

namespace concurrency {
namespace {

using testing::runMainUntil;

// Shared between the waiting coroutine and the test. done is atomic because the test polls it
// while the coroutine may run on an actor's thread.
struct ForeignResume {
    std::thread resumer;
    std::thread::id resumerId;
    std::optional<int> value;
    bool resumedOnOwnExecutor = false;
    std::atomic<bool> done{false};
};

asio::awaitable<void> awaitForeignResume(std::shared_ptr<ForeignResume> probe, std::function<bool()> onOwnExecutor) {
    // The body hands a copy of the continuation to a new thread that resumes it with 42, so the
    // resume always comes from a thread other than the executor's.
    auto body = [probe](CheckedContinuation<int> continuation) {
        probe->resumer = std::thread([continuation] { continuation.resume(42); });
        probe->resumerId = probe->resumer.get_id();
    };
    auto wait = withCheckedContinuation<int>(std::move(body));
    probe->value = co_await std::move(wait);
    // Holds only when the code after the await runs on the executor it was spawned on, and not on
    // the resumer thread.
    probe->resumedOnOwnExecutor = onOwnExecutor() && std::this_thread::get_id() != probe->resumerId;
    probe->done = true;
}

TEST(CheckedContinuation, ResumedFromAForeignThreadContinuesOnItsOwnExecutor) {
    Actor actor;
    struct Case {
        const char* name;
        asio::any_io_executor executor;
        std::function<bool()> onOwnExecutor;
    };
    const Case cases[] = {
        {"main actor", MainActor::shared().executor(), [] { return MainActor::shared().isCurrentThread(); }},
        {"actor", actor.executor(), [&actor] { return actor.isCurrent(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto probe = std::make_shared<ForeignResume>();
        spawn(c.executor, awaitForeignResume(probe, c.onOwnExecutor));
        ASSERT_TRUE(runMainUntil([&] { return probe->done.load(); }));
        // Joined before the probe is released, since destroying a joinable std::thread calls
        // std::terminate.
        probe->resumer.join();
        EXPECT_EQ(probe->value, 42);
        EXPECT_TRUE(probe->resumedOnOwnExecutor);
    }
}

asio::awaitable<void> resumeTwice() {
    auto body = [](CheckedContinuation<int> continuation) {
        continuation.resume(1);
        continuation.resume(2);
    };
    auto wait = withCheckedContinuation<int>(std::move(body));
    co_await std::move(wait);
}

TEST(CheckedContinuationDeathTest, ASecondResumeEndsTheProcess) {
    // The threadsafe style re-executes the test binary for the death test, because the main actor
    // and other threads exist in this process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The abort message must contain "resumed more than once"; the first resume alone would let
    // the waiter end normally.
    EXPECT_DEATH(
        {
            spawn(MainActor::shared().executor(), resumeTwice());
            MainActor::shared().runUntilIdle();
        },
        "resumed more than once");
}

struct Outcome {
    std::string error;
    std::string domain;
    bool done = false;
};

// Records whether the wait resumed, was abandoned (with the error's domain) or failed some other
// way; done is set in every case.
asio::awaitable<void> expectAbandoned(asio::awaitable<int> wait, std::shared_ptr<Outcome> outcome) {
    try {
        co_await std::move(wait);
        outcome->error = "resumed";
    } catch (const ContinuationAbandoned& error) {
        outcome->error = "abandoned";
        outcome->domain = error.domain();
    } catch (...) {
        outcome->error = "another error";
    }
    outcome->done = true;
}

TEST(CheckedContinuation, AnAbandonedContinuationEndsItsWaiterWithAnError) {
    // Dropped at once by the body.
    auto dropAtOnce = [](CheckedContinuation<int>) {};

    // Kept for a while, then dropped on another thread.
    std::mutex keptMutex;
    // Guarded by a mutex because it is filled on the main actor's thread and reset on another
    // thread.
    std::optional<CheckedContinuation<int>> kept;
    auto keep = [&](CheckedContinuation<int> continuation) {
        std::lock_guard lock(keptMutex);
        kept.emplace(std::move(continuation));
    };

    // A future whose every promise is gone unfulfilled.
    std::optional<Future<int>> orphan;
    {
        // The promise leaves scope here, so the future can never be fulfilled.
        auto [future, promise] = Future<int>::make();
        orphan = future;
    }

    auto& mainActor = MainActor::shared();
    auto droppedOutcome = std::make_shared<Outcome>();
    auto keptOutcome = std::make_shared<Outcome>();
    auto orphanOutcome = std::make_shared<Outcome>();
    spawn(mainActor.executor(), expectAbandoned(withCheckedContinuation<int>(dropAtOnce), droppedOutcome));
    spawn(mainActor.executor(), expectAbandoned(withCheckedContinuation<int>(keep), keptOutcome));
    spawn(mainActor.executor(), expectAbandoned(orphan->value(), orphanOutcome));
    // The dropped and orphaned waits can end here, but the kept one cannot, since its continuation
    // is still alive.
    mainActor.runUntilIdle();
    EXPECT_FALSE(keptOutcome->done);

    // Dropping the last copy on a foreign thread must still reach the waiter on the main actor.
    // Hence runMainUntil, which waits for work posted from other threads.
    std::thread([&] {
        std::lock_guard lock(keptMutex);
        kept.reset();
    }).join();

    ASSERT_TRUE(runMainUntil([&] { return droppedOutcome->done && keptOutcome->done && orphanOutcome->done; }));
    for (const auto& outcome : {droppedOutcome, keptOutcome, orphanOutcome}) {
        EXPECT_EQ(outcome->error, "abandoned");
        EXPECT_EQ(outcome->domain, "Concurrency");
    }
}

}  // namespace
}  // namespace concurrency
