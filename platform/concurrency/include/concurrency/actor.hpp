#pragma once

#include <asio/awaitable.hpp>
#include <asio/strand.hpp>
#include <asio/thread_pool.hpp>

#include "concurrency/detail/run_on.hpp"

namespace concurrency {

// The pool that actors and background tasks share (as many threads as cores, at least 2).
asio::thread_pool& sharedPool();

// An object whose state is touched only on its own serial executor, a strand over the shared
// pool. Its asynchronous operations run there: a public operation returns
// onActor(theWork(args...)), which hops onto the strand and, when the work is done, back to
// the caller's executor. Between suspension points other calls may interleave. Cancelling the
// caller's task cancels the work too.
class Actor {
public:
    using executor_type = asio::strand<asio::thread_pool::executor_type>;

    Actor();
    virtual ~Actor() = default;
    Actor(const Actor&) = delete;
    Actor& operator=(const Actor&) = delete;

    executor_type executor() const { return strand_; }
    bool isCurrent() const { return strand_.running_in_this_thread(); }

protected:
    template <typename T>
    asio::awaitable<T> onActor(asio::awaitable<T> work) const {
        return detail::runOn(strand_, std::move(work));
    }

private:
    executor_type strand_;
};

}  // namespace concurrency
