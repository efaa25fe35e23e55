#pragma once

// Keeps an actor busy until released (or destroyed), so that what is queued on it meanwhile
// waits for its turn and then runs in order.
#include <future>
#include <mutex>

#include <asio/post.hpp>

#include "concurrency/actor.hpp"

class ActorHold {
public:
    explicit ActorHold(const concurrency::Actor& actor) {
        asio::post(actor.executor(), [released = released_.get_future().share()] { released.wait(); });
    }
    ActorHold(const ActorHold&) = delete;
    ActorHold& operator=(const ActorHold&) = delete;
    ~ActorHold() { release(); }

    void release() {
        std::call_once(once_, [this] { released_.set_value(); });
    }

private:
    std::promise<void> released_;
    std::once_flag once_;
};
