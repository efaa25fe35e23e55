#pragma once

#include <cstddef>
#include <deque>
#include <mutex>
#include <vector>

namespace clients {

// The last calls a client received, for whoever inspects the client (tests). Bounded, so a
// long-running program does not keep every event. Thread-safe.
template <typename T>
class RecentCalls {
public:
    static constexpr std::size_t limit = 256;

    void add(T call) {
        std::lock_guard lock(mutex_);
        calls_.push_back(std::move(call));
        if (calls_.size() > limit) calls_.pop_front();
    }
    std::vector<T> all() const {
        std::lock_guard lock(mutex_);
        return {calls_.begin(), calls_.end()};
    }
    void clear() {
        std::lock_guard lock(mutex_);
        calls_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::deque<T> calls_;
};

}  // namespace clients
