#pragma once

#include <memory>
#include <type_traits>
#include <utility>

#include <asio/awaitable.hpp>

namespace ostrev::detail {

// Runs `work` while `owner` is held in this frame: a caller that drops its last reference to
// the object during one of the work's waits cannot free the object under it. The object goes
// once the work has ended.
template <typename T, typename Owner>
asio::awaitable<T> keepingAlive([[maybe_unused]] std::shared_ptr<Owner> owner, asio::awaitable<T> work) {
    if constexpr (std::is_void_v<T>) {
        co_await std::move(work);
    } else {
        co_return co_await std::move(work);
    }
}

}  // namespace ostrev::detail
