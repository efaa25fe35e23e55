#pragma once

#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace concurrency {

class CancellableSet;

// Ends a subscription (or any other ongoing work) when cancelled or destroyed.
class Cancellable {
public:
    Cancellable() = default;
    explicit Cancellable(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
    Cancellable(Cancellable&& other) noexcept : cancel_(std::exchange(other.cancel_, nullptr)) {}
    Cancellable& operator=(Cancellable&& other) noexcept {
        if (this != &other) {
            cancel();
            cancel_ = std::exchange(other.cancel_, nullptr);
        }
        return *this;
    }
    Cancellable(const Cancellable&) = delete;
    Cancellable& operator=(const Cancellable&) = delete;
    ~Cancellable() { cancel(); }

    void cancel() {
        if (auto cancel = std::exchange(cancel_, nullptr)) cancel();
    }
    bool isActive() const { return static_cast<bool>(cancel_); }

    // Keeps this subscription alive as long as the set.
    void store(CancellableSet& set) &&;

private:
    std::function<void()> cancel_;
};

// A set of subscriptions that ends them all when it is cleared or destroyed. Thread-safe.
class CancellableSet {
public:
    CancellableSet() = default;
    CancellableSet(const CancellableSet&) = delete;
    CancellableSet& operator=(const CancellableSet&) = delete;
    ~CancellableSet() { clear(); }

    void insert(Cancellable cancellable) {
        std::lock_guard lock(mutex_);
        items_.push_back(std::move(cancellable));
    }
    void clear() {
        std::vector<Cancellable> items;
        {
            std::lock_guard lock(mutex_);
            items.swap(items_);
        }
        items.clear();  // cancelled outside the lock: a cancel may touch the set again
    }
    std::size_t size() const {
        std::lock_guard lock(mutex_);
        return items_.size();
    }
    bool empty() const { return size() == 0; }

private:
    mutable std::mutex mutex_;
    std::vector<Cancellable> items_;
};

inline void Cancellable::store(CancellableSet& set) && { set.insert(std::move(*this)); }

}  // namespace concurrency
