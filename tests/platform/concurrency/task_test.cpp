/*
 * Tests task spawning, cancellation and the whenAll combinator. Most tests run under VirtualTime,
 * where time.advance moves the clock and runs every sleep that falls due, so nothing waits in real
 * time. Child coroutines write what they did, in order, into a shared Journal, and the parent
 * records results or error text in an Outcome. LogCapture collects log lines so a test can check
 * that an error escaping a task is logged once and that a cancellation is not.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "concurrency/actor.hpp"
#include "concurrency/future.hpp"
#include "concurrency/main_actor.hpp"
#include "concurrency/task.hpp"
#include "foundation/logger.hpp"
#include "main_loop.hpp"

namespace concurrency {
namespace {

using namespace std::chrono_literals;
using testing::runMainUntil;
using testing::VirtualTime;

// What the children of a test did, in order.
using Journal = std::shared_ptr<std::vector<std::string>>;

// Records the cancellation and rethrows it, so the cancellation still reaches whoever awaits this;
// only a sleep that runs to its end records done.
asio::awaitable<int> sleepThenReturn(Duration delay, int value, Journal journal, std::string name) {
    try {
        co_await sleep(delay);
    } catch (const CancellationError&) {
        journal->push_back(name + " cancelled");
        throw;
    }
    journal->push_back(name + " done");
    co_return value;
}

asio::awaitable<std::string> sleepThenFail(Duration delay, Journal journal, std::string name) {
    co_await sleep(delay);
    journal->push_back(name + " fails");
    throw std::runtime_error(name + " failed");
}

asio::awaitable<std::string> sleepThenName(Duration delay, Journal journal, std::string name) {
    co_await sleep(delay);
    journal->push_back(name + " done");
    co_return name;
}

// results stays empty when whenAll throws; done is set on both paths so a test can see that the
// parent got past the await.
struct Outcome {
    std::optional<std::tuple<int, std::string>> results;
    std::string error;
    bool done = false;
};

// Keeps the error text and rethrows it, so the error also escapes the task and reaches the task's
// own error logging.
asio::awaitable<void> awaitBoth(asio::awaitable<int> first, asio::awaitable<std::string> second,
                                std::shared_ptr<Outcome> outcome) {
    try {
        outcome->results = co_await whenAll(std::move(first), std::move(second));
    } catch (const std::exception& error) {
        outcome->error = error.what();
        outcome->done = true;
        throw;
    }
    outcome->done = true;
}

class WhenAll : public ::testing::Test {
protected:
    VirtualTime time;
    Journal journal = std::make_shared<std::vector<std::string>>();
    std::shared_ptr<Outcome> outcome = std::make_shared<Outcome>();
    foundation::LogCapture log;
    asio::any_io_executor mainExecutor = MainActor::shared().executor();
};

// The children sleep 3 s and 2 s, so advancing 3 s finishes both only if they run at the same
// time; run one after the other they would need 5 s. The journal shows the 2 s child finishing
// first, while the tuple keeps argument order.
TEST_F(WhenAll, RunsBothChildrenAtOnceAndReturnsBothResults) {
    spawn(mainExecutor, awaitBoth(sleepThenReturn(3s, 7, journal, "first"),
                                  sleepThenName(2s, journal, "second"), outcome));
    time.advance(3s);
    ASSERT_TRUE(outcome->done);
    EXPECT_EQ(outcome->results, std::make_tuple(7, std::string("second")));
    EXPECT_EQ(*journal, (std::vector<std::string>{"second done", "first done"}));
}

// The failure at 1 s must stop the 10 s sibling: after only 1 s no timer is left pending and the
// task is finished.
TEST_F(WhenAll, AFailingChildCancelsItsSiblingAndItsErrorIsRethrown) {
    auto task = spawn(mainExecutor, awaitBoth(sleepThenReturn(10s, 7, journal, "first"),
                                              sleepThenFail(1s, journal, "second"), outcome));
    time.advance(1s);
    ASSERT_TRUE(outcome->done);
    EXPECT_EQ(outcome->error, "second failed");
    EXPECT_EQ(*journal, (std::vector<std::string>{"second fails", "first cancelled"}));
    EXPECT_EQ(time.clock().pendingCount(), 0u);
    EXPECT_TRUE(task.isFinished());
    // The error escaped the task, so it is logged.
    EXPECT_EQ(log.messages("Task"), (std::vector<std::string>{"Task ended with an error: second failed"}));
}

TEST_F(WhenAll, CancellingTheParentCancelsBothChildren) {
    auto task = spawn(mainExecutor, awaitBoth(sleepThenReturn(10s, 7, journal, "first"),
                                              sleepThenName(10s, journal, "second"), outcome));
    time.advance(1s);
    task.cancel();
    // Lets the main actor run until nothing is left, so the coroutines have unwound before the
    // checks below.
    MainActor::shared().runUntilIdle();

    ASSERT_TRUE(outcome->done);
    EXPECT_EQ(outcome->error, CancellationError().what());
    // Only the first child logs its cancellation because sleepThenName has no handler; the missing
    // "second done" shows it never finished.
    EXPECT_EQ(*journal, (std::vector<std::string>{"first cancelled"}));
    EXPECT_TRUE(task.isCancelled());
    EXPECT_TRUE(task.isFinished());
    EXPECT_EQ(time.clock().pendingCount(), 0u);
    // A cancellation that escapes a task is not logged as an error.
    EXPECT_TRUE(log.messages("Task").empty());
}

// A task that is cancelled while it waits for something that ignores cancellation sees it
// at its next check, and a sleep after that ends at once.
struct Checks {
    // Starts true so the test fails if the first check never records a value.
    bool cancelledBeforeGate = true;
    bool cancelledAfterGate = false;
    std::string sleepOutcome;
    bool done = false;
};

asio::awaitable<void> checkAfterGate(Future<int> gate, std::shared_ptr<Checks> checks) {
    const bool cancelledBeforeGate = co_await isCancelled();
    checks->cancelledBeforeGate = cancelledBeforeGate;
    // The task is cancelled while it waits here, and the test expects the cancel not to end this
    // wait.
    co_await gate.value();
    const bool cancelledAfterGate = co_await isCancelled();
    checks->cancelledAfterGate = cancelledAfterGate;
    try {
        co_await sleep(5s);
        checks->sleepOutcome = "slept";
    } catch (const CancellationError&) {
        checks->sleepOutcome = "cancelled";
    }
    checks->done = true;
    // The task is cancelled by now, so this throws and the appended text is never added;
    // sleepOutcome stays "cancelled".
    co_await checkCancellation();
    checks->sleepOutcome += ", not stopped";
}

TEST(Task, CancellationIsSeenByLaterChecksAndWaits) {
    VirtualTime time;
    foundation::LogCapture log;
    auto [gate, open] = Future<int>::make();
    auto checks = std::make_shared<Checks>();
    auto task = spawn(MainActor::shared().executor(), checkAfterGate(gate, checks));
    MainActor::shared().runUntilIdle();
    task.cancel();
    MainActor::shared().runUntilIdle();
    // The cancel did not end the wait on the gate; the task stays parked until the future gets a
    // value.
    EXPECT_FALSE(task.isFinished());

    open.succeed(1);
    MainActor::shared().runUntilIdle();
    ASSERT_TRUE(checks->done);
    EXPECT_FALSE(checks->cancelledBeforeGate);
    EXPECT_TRUE(checks->cancelledAfterGate);
    EXPECT_EQ(checks->sleepOutcome, "cancelled");
    // The 5 s sleep ended at once because of the pending cancel, so virtual time never moved.
    EXPECT_EQ(time.elapsed(), Duration::zero());
    EXPECT_TRUE(task.isFinished());
    EXPECT_TRUE(log.messages("Task").empty());
}

// An actor whose operation sleeps: cancelling the caller's task reaches the sleep on the actor.
class Sleeper : public Actor {
public:
    asio::awaitable<int> nap(Duration delay, Journal journal) {
        // Runs the sleep on this actor through onActor; the test below shows that cancelling the
        // awaiting task reaches this sleep.
        return onActor(sleepThenReturn(delay, 1, journal, "nap"));
    }
};

asio::awaitable<void> napOn(Sleeper& sleeper, Journal journal, std::shared_ptr<Outcome> outcome) {
    try {
        co_await sleeper.nap(10s, journal);
        outcome->error = "none";
    } catch (const CancellationError&) {
        outcome->error = "cancelled";
    }
    outcome->done = true;
}

TEST_F(WhenAll, CancellingACallerCancelsItsWorkOnAnActor) {
    Sleeper sleeper;
    auto task = spawn(mainExecutor, napOn(sleeper, journal, outcome));
    // Waits until the sleep on the actor has registered its one timer, so the cancel arrives while
    // the sleep is under way rather than before it starts.
    ASSERT_TRUE(runMainUntil([&] { return time.clock().pendingCount() == 1; }));
    task.cancel();
    ASSERT_TRUE(runMainUntil([&] { return outcome->done; }));
    EXPECT_EQ(outcome->error, "cancelled");
    EXPECT_EQ(*journal, (std::vector<std::string>{"nap cancelled"}));
    EXPECT_EQ(time.clock().pendingCount(), 0u);
}

// The co_return makes this a coroutine, so the throw happens when the spawned task runs, not at
// the call.
asio::awaitable<void> fail(std::string message) {
    throw std::runtime_error(message);
    co_return;
}

asio::awaitable<void> failCancelled() {
    throw CancellationError();
    co_return;
}

TEST(Task, AnEscapingErrorIsLoggedButACancellationIsNot) {
    foundation::LogCapture log;
    auto failed = spawn(MainActor::shared().executor(), fail("disk full"));
    auto cancelled = spawn(MainActor::shared().executor(), failCancelled());
    MainActor::shared().runUntilIdle();

    EXPECT_TRUE(failed.isFinished());
    EXPECT_TRUE(cancelled.isFinished());
    const auto lines = log.lines();
    // Only one line is expected, because the CancellationError from failCancelled finishes its
    // task without any log line.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].subsystem, "Platform");
    EXPECT_EQ(lines[0].category, "Task");
    EXPECT_EQ(lines[0].level, foundation::LogLevel::error);
    EXPECT_EQ(lines[0].message, "Task ended with an error: disk full");
}

}  // namespace
}  // namespace concurrency
