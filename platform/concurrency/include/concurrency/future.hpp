#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include <asio/awaitable.hpp>

#include "concurrency/continuation.hpp"
#include "concurrency/publisher.hpp"
#include "concurrency/subject.hpp"

namespace concurrency {

// A value or an error.
template <typename T, typename E>
class Result {
public:
    static Result success(T value) { return Result(std::in_place_index<0>, std::move(value)); }
    static Result failure(E error) { return Result(std::in_place_index<1>, std::move(error)); }

    bool isSuccess() const { return storage_.index() == 0; }
    const T& value() const { return std::get<0>(storage_); }
    const E& error() const { return std::get<1>(storage_); }

private:
    template <std::size_t I, typename V>
    Result(std::in_place_index_t<I> index, V&& value) : storage_(index, std::forward<V>(value)) {}
    std::variant<T, E> storage_;
};

namespace detail {

// The result of a future, its waiters and its subscribers. Storing the result and joining
// the subscribers are one step under one lock, so a subscriber either joins before the
// result (and the resolve delivers to it) or sees the stored result (and gets it itself);
// deliveries happen outside the lock.
template <typename T, typename E>
class FutureState : public std::enable_shared_from_this<FutureState<T, E>> {
public:
    // Stores the first result and delivers it; later results are ignored.
    void resolve(Result<T, E> result) {
        std::vector<CheckedContinuation<T>> waiters;
        std::map<std::uint64_t, std::shared_ptr<Subscriber<T, E>>> subscribers;
        {
            std::lock_guard lock(mutex_);
            if (result_) return;
            result_ = result;
            waiters.swap(waiters_);
            subscribers.swap(subscribers_);
        }
        for (auto& waiter : waiters) resumeWaiter(waiter, result);
        for (auto& [id, subscriber] : subscribers) deliver(*subscriber, result);
    }

    std::optional<Result<T, E>> result() const {
        std::lock_guard lock(mutex_);
        return result_;
    }

    // Every promise is gone without a result: the waiters end with ContinuationAbandoned,
    // and so does any later one.
    void abandon() {
        std::vector<CheckedContinuation<T>> waiters;
        {
            std::lock_guard lock(mutex_);
            abandoned_ = true;
            waiters.swap(waiters_);
        }
    }

    Cancellable subscribe(Subscriber<T, E> subscriber) {
        std::optional<Result<T, E>> stored;
        {
            std::lock_guard lock(mutex_);
            if (!result_) {
                const std::uint64_t id = nextSubscriberId_++;
                subscribers_.emplace(id, std::make_shared<Subscriber<T, E>>(std::move(subscriber)));
                std::weak_ptr<FutureState> weak = this->weak_from_this();
                return Cancellable([weak, id] {
                    if (auto state = weak.lock()) state->unsubscribe(id);
                });
            }
            stored = result_;
        }
        // A late subscriber gets the stored result.
        deliver(subscriber, *stored);
        return Cancellable();
    }

    void addWaiter(CheckedContinuation<T> waiter) {
        std::optional<Result<T, E>> stored;
        {
            std::lock_guard lock(mutex_);
            if (!result_) {
                if (!abandoned_) waiters_.push_back(std::move(waiter));
                return;  // an abandoned waiter is dropped here, outside the lock
            }
            stored = result_;
        }
        resumeWaiter(waiter, *stored);
    }

private:
    static void resumeWaiter(const CheckedContinuation<T>& waiter, const Result<T, E>& result) {
        if (result.isSuccess()) {
            waiter.resume(result.value());
        } else if constexpr (!std::is_same_v<E, Never>) {
            waiter.resumeThrowing(result.error());
        }
    }

    static void deliver(const Subscriber<T, E>& subscriber, const Result<T, E>& result) {
        if (result.isSuccess()) {
            if (subscriber.receive) subscriber.receive(result.value());
            if (subscriber.complete) subscriber.complete(Completion<E>::finished());
        } else if (subscriber.complete) {
            subscriber.complete(Completion<E>::failure(result.error()));
        }
    }

    void unsubscribe(std::uint64_t id) {
        std::shared_ptr<Subscriber<T, E>> removed;  // destroyed outside the lock
        std::lock_guard lock(mutex_);
        auto found = subscribers_.find(id);
        if (found == subscribers_.end()) return;
        removed = std::move(found->second);
        subscribers_.erase(found);
    }

    mutable std::mutex mutex_;
    std::optional<Result<T, E>> result_;
    bool abandoned_ = false;
    std::vector<CheckedContinuation<T>> waiters_;
    std::uint64_t nextSubscriberId_ = 1;
    std::map<std::uint64_t, std::shared_ptr<Subscriber<T, E>>> subscribers_;
};

// Shared by the copies of a promise; the last one gone abandons an unfulfilled future.
template <typename T, typename E>
class PromiseKeeper {
public:
    explicit PromiseKeeper(std::shared_ptr<FutureState<T, E>> state) : state(std::move(state)) {}
    ~PromiseKeeper() { state->abandon(); }
    std::shared_ptr<FutureState<T, E>> state;
};

// Holds the state weakly: a waiter keeps no future alive by itself.
template <typename T, typename E>
asio::awaitable<T> awaitFuture(std::weak_ptr<FutureState<T, E>> weak) {
    auto addWaiter = [weak](CheckedContinuation<T> continuation) {
        if (auto state = weak.lock()) state->addWaiter(std::move(continuation));
    };
    auto wait = withCheckedContinuation<T>(std::move(addWaiter));
    co_return co_await std::move(wait);
}

}  // namespace detail

// Fulfils a future. Copies share it; only the first result counts.
template <typename T, typename E = Never>
class Promise {
public:
    explicit Promise(std::shared_ptr<detail::FutureState<T, E>> state)
        : keeper_(std::make_shared<detail::PromiseKeeper<T, E>>(std::move(state))) {}

    void operator()(Result<T, E> result) const { keeper_->state->resolve(std::move(result)); }
    void succeed(T value) const { keeper_->state->resolve(Result<T, E>::success(std::move(value))); }
    void fail(E error) const { keeper_->state->resolve(Result<T, E>::failure(std::move(error))); }

private:
    std::shared_ptr<detail::PromiseKeeper<T, E>> keeper_;
};

// A result that arrives later, exactly once. Subscribers get the value then the completion
// (or the failure); one that subscribes after the result gets the stored result. Awaiting
// returns the value or throws the error. A handle: copies share one future.
template <typename T, typename E = Never>
class Future {
public:
    // Runs `attempt` at once with the promise that fulfils this future.
    explicit Future(const std::function<void(Promise<T, E>)>& attempt) : state_(std::make_shared<detail::FutureState<T, E>>()) {
        attempt(Promise<T, E>(state_));
    }

    static std::pair<Future, Promise<T, E>> make() {
        Future future;
        return {future, Promise<T, E>(future.state_)};
    }

    Publisher<T, E> publisher() const {
        auto state = state_;
        return Publisher<T, E>([state](Subscriber<T, E> subscriber) { return state->subscribe(std::move(subscriber)); });
    }
    Cancellable sink(std::function<void(const Completion<E>&)> receiveCompletion,
                     std::function<void(const T&)> receiveValue) const {
        return publisher().sink(std::move(receiveCompletion), std::move(receiveValue));
    }

    // The value, or the error thrown. When every copy of the promise of an unfulfilled
    // future is gone, the waiter ends with ContinuationAbandoned.
    asio::awaitable<T> value() const {
        std::weak_ptr<detail::FutureState<T, E>> weak = state_;  // g++ 12: no prvalue coroutine arguments
        return detail::awaitFuture(weak);
    }

    std::optional<Result<T, E>> result() const { return state_->result(); }

private:
    Future() : state_(std::make_shared<detail::FutureState<T, E>>()) {}
    std::shared_ptr<detail::FutureState<T, E>> state_;
};

}  // namespace concurrency
