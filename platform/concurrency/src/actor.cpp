#include "concurrency/actor.hpp"

#include <algorithm>
#include <thread>

namespace concurrency {

asio::thread_pool& sharedPool() {
    // Destroyed at exit, which stops and joins its threads.
    static asio::thread_pool pool(std::max(2u, std::thread::hardware_concurrency()));
    return pool;
}

Actor::Actor() : strand_(asio::make_strand(sharedPool().get_executor())) {}

}  // namespace concurrency
