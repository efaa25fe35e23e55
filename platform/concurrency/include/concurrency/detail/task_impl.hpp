/*
 * Runs two awaitables at the same time on the caller's executor and returns both values as a
 * tuple. Each child is wrapped by detail::cooperativeResult and spawned deferred, then both are
 * started together as an asio parallel group. The group waits for both children and stops early on
 * the first error. Whichever child failed first has its exception rethrown.
 */
#pragma once

#include <exception>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

#include <asio/co_spawn.hpp>
#include <asio/experimental/cancellation_condition.hpp>
#include <asio/experimental/deferred.hpp>
#include <asio/experimental/parallel_group.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

#include "concurrency/detail/run_on.hpp"

namespace concurrency {

template <typename A, typename B>
asio::awaitable<std::tuple<A, B>> whenAll(asio::awaitable<A> first, asio::awaitable<B> second) {
    static_assert(!std::is_void_v<A> && !std::is_void_v<B>, "whenAll children return values");
    // A cancellation that came before the group exists would never reach the children.
    co_await checkCancellation();

    auto executor = co_await asio::this_coro::executor;
    auto firstChild = asio::co_spawn(executor, detail::cooperativeResult(std::move(first)), asio::experimental::deferred);
    auto secondChild = asio::co_spawn(executor, detail::cooperativeResult(std::move(second)), asio::experimental::deferred);
    auto group = asio::experimental::make_parallel_group(std::move(firstChild), std::move(secondChild));
    // The first child to fail cancels the other; the group ends when both have ended.
    auto wait = group.async_wait(asio::experimental::wait_for_one_error(), asio::use_awaitable);
    auto results = co_await std::move(wait);

    const auto& order = std::get<0>(results);
    std::exception_ptr errors[2] = {std::get<1>(results), std::get<3>(results)};
    // order lists the children by when they ended, so the earliest failure wins. For example, if
    // the second child throws and the first then ends cancelled, order is {1, 0} and the second
    // child's exception is rethrown.
    for (std::size_t index : order) {
        if (errors[index]) std::rethrow_exception(errors[index]);
    }
    // No child reported an exception, so both results hold values and are moved out.
    co_return std::tuple<A, B>(std::move(*std::get<2>(results)), std::move(*std::get<4>(results)));
}

}  // namespace concurrency
