#pragma once

#include <functional>
#include <memory>
#include <tuple>

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>

#include "concurrency/clock.hpp"
#include "foundation/error.hpp"

namespace concurrency {

// Thrown by checkCancellation() and by cancellable waits when the task was cancelled.
class CancellationError : public foundation::Error {
public:
    CancellationError();
};

// A handle to a detached task. cancel() asks the task to stop: its cancellable waits
// (sleep, awaited child tasks) end with CancellationError and isCancelled() answers true.
// Dropping the handle does not cancel the task. Copies share the task.
class Task {
public:
    Task() = default;
    void cancel() const;
    bool isCancelled() const;
    bool isFinished() const;

    struct State;
    explicit Task(std::shared_ptr<State> state) : state_(std::move(state)) {}

private:
    std::shared_ptr<State> state_;
};

// Starts `work` on `executor`, detached. An exception that escapes it is logged at error
// level (subsystem "Platform", category "Task") with its text; CancellationError is not.
// Cancellation is cooperative: other awaits go on as usual. On the bare shared pool the task
// gets a strand of its own, so its steps never run at the same time.
Task spawn(asio::any_io_executor executor, asio::awaitable<void> work);

// Whether the current coroutine's task has been cancelled.
asio::awaitable<bool> isCancelled();
// Throws CancellationError when the current task has been cancelled.
asio::awaitable<void> checkCancellation();

// Waits on the shared clock; cancellable (throws CancellationError).
asio::awaitable<void> sleep(Duration delay);

// Runs two child tasks at once on the current executor and returns both results; when one
// throws, the other is cancelled and, once both have ended, the first error is rethrown.
// Cancelling the parent cancels both.
template <typename A, typename B>
asio::awaitable<std::tuple<A, B>> whenAll(asio::awaitable<A> first, asio::awaitable<B> second);

}  // namespace concurrency

#include "concurrency/detail/task_impl.hpp"
