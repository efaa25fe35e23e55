#pragma once

#include <asio/awaitable.hpp>

#include "concurrency/detail/run_on.hpp"
#include "concurrency/main_actor.hpp"

namespace concurrency {

// Runs `work` on the main actor and resumes the caller on its own executor with the result (or
// the exception). Cancelling the caller cancels the work; the cancellation reaches the work on
// the main actor, never from the caller's thread.
template <typename T>
asio::awaitable<T> onMainActor(asio::awaitable<T> work) {
    return detail::runOn(MainActor::shared().executor(), std::move(work));
}

}  // namespace concurrency
