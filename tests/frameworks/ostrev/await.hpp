#pragma once

#include <chrono>
#include <future>
#include <optional>
#include <stdexcept>
#include <type_traits>

#include <asio/awaitable.hpp>
#include <asio/co_spawn.hpp>
#include <asio/use_future.hpp>

#include "concurrency/actor.hpp"

namespace detail {

// Results travel as optionals: a coroutine spawned on an executor needs a default-constructible
// result, which futures are not.
template <typename T>
asio::awaitable<std::optional<T>> optionalResult(asio::awaitable<T> operation) {
    co_return co_await std::move(operation);
}

}  // namespace detail

template <typename T>
using Launched = std::future<std::conditional_t<std::is_void_v<T>, void, std::optional<T>>>;

// Runs an operation on the shared pool and hands back its std::future.
template <typename T>
Launched<T> launch(asio::awaitable<T> operation) {
    auto executor = concurrency::sharedPool().get_executor();
    if constexpr (std::is_void_v<T>) {
        return asio::co_spawn(executor, std::move(operation), asio::use_future);
    } else {
        auto wrapped = detail::optionalResult(std::move(operation));
        return asio::co_spawn(executor, std::move(wrapped), asio::use_future);
    }
}

// Waits for a launched operation's result (or its exception); a wait beyond `limit` is a
// failure, never a hung test.
template <typename R>
auto awaitResult(std::future<R> pending, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    if (pending.wait_for(limit) != std::future_status::ready) throw std::runtime_error("the operation did not end");
    if constexpr (std::is_void_v<R>)
        pending.get();
    else
        return std::move(*pending.get());
}

template <typename T>
T awaitResult(asio::awaitable<T> operation, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    return awaitResult(launch(std::move(operation)), limit);
}
