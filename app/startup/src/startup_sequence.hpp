#pragma once

#include <memory>
#include <optional>

#include <asio/awaitable.hpp>

#include "startup/application_delegate.hpp"

namespace quimbel {

// The start-up task of the application delegate, on the main actor.
asio::awaitable<void> runStartupSequence(std::shared_ptr<ApplicationDelegate> delegate,
                                         std::optional<sys::ApplicationOptions> launchOptions);

}  // namespace quimbel
