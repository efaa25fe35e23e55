#pragma once

#include <asio/awaitable.hpp>

namespace media::composition {

// An awaitable that answers at once with a value it holds (so a const member can hand out a
// copy without keeping `this` in a coroutine frame).
template <typename T>
asio::awaitable<T> readyValue(T value) {
    co_return value;
}

}  // namespace media::composition
