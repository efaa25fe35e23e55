#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

#include <asio/associated_executor.hpp>
#include <asio/async_result.hpp>
#include <asio/awaitable.hpp>
#include <asio/post.hpp>
#include <asio/use_awaitable.hpp>

#include "foundation/error.hpp"

namespace concurrency {

// The error a waiter receives when its continuation is destroyed without being resumed.
class ContinuationAbandoned : public foundation::Error {
public:
    ContinuationAbandoned();
};

namespace detail {

// Reports a continuation resumed twice, a programming error, and ends the process.
[[noreturn]] void continuationResumedTwice();

template <typename T>
using ContinuationValue = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

template <typename T>
class ContinuationState {
public:
    using Value = ContinuationValue<T>;
    using Complete = std::function<void(std::exception_ptr, std::optional<Value>)>;

    explicit ContinuationState(Complete complete) : complete_(std::move(complete)) {}
    ~ContinuationState() {
        if (!resumed_ && complete_) complete_(std::make_exception_ptr(ContinuationAbandoned()), std::nullopt);
    }

    void resume(std::exception_ptr error, std::optional<Value> value) {
        Complete complete;
        {
            std::lock_guard lock(mutex_);
            if (resumed_) continuationResumedTwice();
            resumed_ = true;
            complete = std::move(complete_);
        }
        complete(error, std::move(value));
    }

private:
    std::mutex mutex_;
    bool resumed_ = false;
    Complete complete_;
};

}  // namespace detail

// Resumes one suspended coroutine exactly once, from any thread: the coroutine continues on
// its own executor (the resume posts to it). Copies share the one continuation. Resuming it a
// second time is a programming error that ends the process with a message; destroying every
// copy without resuming ends the waiter with ContinuationAbandoned, never a hang.
template <typename T>
class CheckedContinuation {
public:
    using Value = detail::ContinuationValue<T>;

    explicit CheckedContinuation(std::shared_ptr<detail::ContinuationState<T>> state) : state_(std::move(state)) {}

    template <typename U = T>
        requires(!std::is_void_v<U>)
    void resume(U value) const {
        state_->resume(nullptr, Value(std::move(value)));
    }
    template <typename U = T>
        requires std::is_void_v<U>
    void resume() const {
        state_->resume(nullptr, Value{});
    }
    void resumeThrowing(std::exception_ptr error) const { state_->resume(error, std::nullopt); }
    template <typename Error>
    void resumeThrowing(Error error) const {
        state_->resume(std::make_exception_ptr(std::move(error)), std::nullopt);
    }

private:
    std::shared_ptr<detail::ContinuationState<T>> state_;
};

namespace detail {

template <typename T, typename Body>
auto suspendWithContinuation(Body body) {
    using Value = ContinuationValue<T>;
    return asio::async_initiate<const asio::use_awaitable_t<>&, void(std::exception_ptr, std::optional<Value>)>(
        [body = std::move(body)](auto handler) mutable {
            using Handler = decltype(handler);
            auto executor = asio::get_associated_executor(handler);
            auto shared = std::make_shared<Handler>(std::move(handler));
            auto state = std::make_shared<ContinuationState<T>>(
                [shared, executor](std::exception_ptr error, std::optional<Value> value) {
                    asio::post(executor, [shared, error, value = std::move(value)]() mutable {
                        std::move (*shared)(error, std::move(value));
                    });
                });
            body(CheckedContinuation<T>(std::move(state)));
        },
        asio::use_awaitable);
}

}  // namespace detail

// g++ 12 destroys a lambda with captures (or a braced aggregate) twice when it is created
// inside a co_await expression: make the body a named variable first, as in
//     auto body = [state](CheckedContinuation<int> c) { state->add(c); };
//     auto wait = withCheckedContinuation<int>(std::move(body));
//     int value = co_await std::move(wait);
//
// Suspends the calling coroutine and hands a continuation to `body`, which runs at once on
// the calling thread and arranges for someone to resume it later. Returns the resumed value
// or throws the resumed error.
template <typename T, typename Body>
asio::awaitable<T> withCheckedContinuation(Body body) {
    std::optional<detail::ContinuationValue<T>> value = co_await detail::suspendWithContinuation<T>(std::move(body));
    if constexpr (!std::is_void_v<T>) co_return std::move(*value);
}

}  // namespace concurrency
