#pragma once

#include <functional>

#include <asio/awaitable.hpp>

namespace ui {

// The priority a view's task asks for. Every view task runs on the main actor; the priority
// is kept for the work the task starts elsewhere.
enum class TaskPriority { background, utility, low, medium, userInitiated, high };

// The work of a view's task. Write it as a plain function that returns the coroutine of a
// named coroutine function (a coroutine lambda must not capture).
using TaskWork = std::function<asio::awaitable<void>()>;

}  // namespace ui
