#pragma once

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include <asio/associated_cancellation_slot.hpp>
#include <asio/associated_executor.hpp>
#include <asio/async_result.hpp>
#include <asio/awaitable.hpp>
#include <asio/bind_cancellation_slot.hpp>
#include <asio/bind_executor.hpp>
#include <asio/cancellation_signal.hpp>
#include <asio/co_spawn.hpp>
#include <asio/post.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

namespace concurrency::detail {

// The body of a new thread of coroutines, where cancellation is cooperative: Asio would
// otherwise throw its own error from every co_await once the thread is cancelled; here only
// the cancellable waits end, with CancellationError.
inline asio::awaitable<void> cooperatively(asio::awaitable<void> work) {
    co_await asio::this_coro::throw_if_cancelled(false);
    co_await std::move(work);
}

// The same for work with a result, which arrives wrapped: a thread's result must be
// default-constructible, the work's own result need not be.
template <typename T>
asio::awaitable<std::optional<T>> cooperativeResult(asio::awaitable<T> work) {
    co_await asio::this_coro::throw_if_cancelled(false);
    co_return co_await std::move(work);
}

// The cancellation link between a caller and work it runs on another executor. A
// cancellation signal may only be emitted where the work it reaches runs, so the caller's
// cancellation is re-emitted on the work's executor.
template <typename Executor>
struct CancellationRelay {
    explicit CancellationRelay(Executor executor) : executor(std::move(executor)) {}
    Executor executor;
    asio::cancellation_signal signal;
};

// An aggregate: made with braces, since clang 14 cannot make aggregates from parentheses.
template <typename Executor>
struct RelayCancellation {
    std::shared_ptr<CancellationRelay<Executor>> relay;
    void operator()(asio::cancellation_type_t type) const {
        auto target = relay;
        asio::post(target->executor, [target, type] { target->signal.emit(type); });
    }
};

// Starts `work` on `executor` and completes `handler` with its outcome on the handler's own
// executor. R is the work's result: void or a std::optional.
template <typename R, typename Executor>
struct InitiateRunOn {
    template <typename Handler>
    void operator()(Handler handler, Executor executor, asio::awaitable<R> work) const {
        auto relay = std::make_shared<CancellationRelay<Executor>>(executor);
        auto callerSlot = asio::get_associated_cancellation_slot(handler);
        if (callerSlot.is_connected()) callerSlot.template emplace<RelayCancellation<Executor>>(RelayCancellation<Executor>{relay});

        auto callerExecutor = asio::get_associated_executor(handler);
        auto complete = [handler = std::move(handler), relay](std::exception_ptr error, auto&&... result) mutable {
            std::move(handler)(error, std::forward<decltype(result)>(result)...);
        };
        asio::co_spawn(executor, std::move(work),
                       asio::bind_cancellation_slot(relay->signal.slot(),
                                                    asio::bind_executor(callerExecutor, std::move(complete))));
    }
};

// Runs `work` on `executor` and resumes the caller on its own executor with the result (or
// the exception). Cancelling the caller cancels the work.
template <typename T, typename Executor>
asio::awaitable<T> runOn(Executor executor, asio::awaitable<T> work) {
    if constexpr (std::is_void_v<T>) {
        auto hop = asio::async_initiate<const asio::use_awaitable_t<>&, void(std::exception_ptr)>(
            InitiateRunOn<void, Executor>{}, asio::use_awaitable, std::move(executor), cooperatively(std::move(work)));
        co_await std::move(hop);
    } else {
        auto hop = asio::async_initiate<const asio::use_awaitable_t<>&, void(std::exception_ptr, std::optional<T>)>(
            InitiateRunOn<std::optional<T>, Executor>{}, asio::use_awaitable, std::move(executor),
            cooperativeResult(std::move(work)));
        std::optional<T> result = co_await std::move(hop);
        co_return std::move(*result);
    }
}

}  // namespace concurrency::detail
