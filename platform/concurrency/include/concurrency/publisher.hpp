#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

#include <asio/any_io_executor.hpp>
#include <asio/post.hpp>

#include "concurrency/cancellable.hpp"
#include "concurrency/clock.hpp"

namespace concurrency {

// The failure type of a publisher that never fails.
struct Never {};

// How a stream ends: finished, or failed with an error.
template <typename E>
class Completion {
public:
    static Completion finished() { return Completion(); }
    static Completion failure(E error) { return Completion(std::move(error)); }

    bool isFinished() const { return !error_.has_value(); }
    const E& error() const { return *error_; }

private:
    Completion() = default;
    explicit Completion(E error) : error_(std::move(error)) {}
    std::optional<E> error_;
};

template <typename T, typename E = Never>
struct Subscriber {
    std::function<void(const T&)> receive;
    std::function<void(const Completion<E>&)> complete;
};

namespace detail {

// Guards one subscription: delivery and cancellation exclude each other, so once cancel()
// returns, the subscriber receives nothing more. Re-entrant, so a subscriber may cancel its
// own subscription while it receives. After a completion the subscription is closed.
class SubscriptionGate {
public:
    template <typename F>
    void deliver(F&& f) {
        std::lock_guard lock(mutex_);
        if (open_) f();
    }
    template <typename F>
    void deliverLast(F&& f) {
        std::lock_guard lock(mutex_);
        if (!open_) return;
        open_ = false;
        f();
    }
    void close() {
        std::lock_guard lock(mutex_);
        open_ = false;
    }

private:
    std::recursive_mutex mutex_;
    bool open_ = true;
};

template <typename T, typename U, typename E>
class ZipState;

inline Cancellable shareCancellable(Cancellable cancellable) {
    auto shared = std::make_shared<Cancellable>(std::move(cancellable));
    return Cancellable([shared] { shared->cancel(); });
}

}  // namespace detail

// A stream of values of T that ends with a Completion<E>: a value type that says how to
// subscribe. Operators return new publishers; nothing runs until a subscription is made.
// Values are delivered on the thread that produces them unless receiveOn moves them.
template <typename T, typename E = Never>
class Publisher {
public:
    using Output = T;
    using Failure = E;
    using SubscribeFunction = std::function<Cancellable(Subscriber<T, E>)>;

    // An empty publisher: never emits, never completes.
    Publisher() : subscribe_([](Subscriber<T, E>) { return Cancellable(); }) {}
    explicit Publisher(SubscribeFunction subscribe) : subscribe_(std::move(subscribe)) {}

    // Subscribes; the returned cancellable ends the subscription. Missing callbacks are allowed.
    Cancellable subscribe(Subscriber<T, E> subscriber) const {
        auto gate = std::make_shared<detail::SubscriptionGate>();
        Subscriber<T, E> guarded{
            [gate, receive = std::move(subscriber.receive)](const T& value) {
                gate->deliver([&] {
                    if (receive) receive(value);
                });
            },
            [gate, complete = std::move(subscriber.complete)](const Completion<E>& completion) {
                gate->deliverLast([&] {
                    if (complete) complete(completion);
                });
            }};
        auto upstream = std::make_shared<Cancellable>(subscribe_(std::move(guarded)));
        return Cancellable([gate, upstream] {
            gate->close();
            upstream->cancel();
        });
    }

    Cancellable sink(std::function<void(const T&)> receiveValue) const {
        return subscribe({std::move(receiveValue), nullptr});
    }
    Cancellable sink(std::function<void(const Completion<E>&)> receiveCompletion,
                     std::function<void(const T&)> receiveValue) const {
        return subscribe({std::move(receiveValue), std::move(receiveCompletion)});
    }

    template <typename F>
    auto map(F transform) const {
        using U = std::decay_t<std::invoke_result_t<F&, const T&>>;
        auto upstream = *this;
        return Publisher<U, E>([upstream, transform](Subscriber<U, E> downstream) {
            return upstream.subscribe(
                {[transform, receive = downstream.receive](const T& value) mutable { receive(transform(value)); },
                 downstream.complete});
        });
    }

    // Like map, dropping the values for which the transform gives no value (std::optional).
    template <typename F>
    auto compactMap(F transform) const {
        using Optional = std::decay_t<std::invoke_result_t<F&, const T&>>;
        using U = typename Optional::value_type;
        auto upstream = *this;
        return Publisher<U, E>([upstream, transform](Subscriber<U, E> downstream) {
            return upstream.subscribe({[transform, receive = downstream.receive](const T& value) mutable {
                                           if (auto transformed = transform(value)) receive(*transformed);
                                       },
                                       downstream.complete});
        });
    }

    // Delivers values and the completion by posting them to an executor, in order when the
    // executor is serial (the main actor, an actor's strand). Nothing arrives after cancel.
    Publisher receiveOn(asio::any_io_executor executor) const {
        auto upstream = *this;
        return Publisher([upstream, executor](Subscriber<T, E> downstream) {
            return upstream.subscribe(
                {[executor, receive = downstream.receive](const T& value) {
                     asio::post(executor, [receive, value] { receive(value); });
                 },
                 [executor, complete = downstream.complete](const Completion<E>& completion) {
                     asio::post(executor, [complete, completion] { complete(completion); });
                 }});
        });
    }

    // Values of both publishers as they come; finishes when both have finished, fails with
    // the first failure.
    Publisher merge(const Publisher& other) const {
        auto first = *this;
        auto second = other;
        return Publisher([first, second](Subscriber<T, E> downstream) {
            struct State {
                std::mutex mutex;
                int finished = 0;
                bool completed = false;
            };
            auto state = std::make_shared<State>();
            auto complete = [state, complete = downstream.complete](const Completion<E>& completion) {
                {
                    std::lock_guard lock(state->mutex);
                    if (state->completed) return;
                    if (completion.isFinished() && ++state->finished < 2) return;
                    state->completed = true;
                }
                complete(completion);
            };
            auto a = std::make_shared<Cancellable>(first.subscribe({downstream.receive, complete}));
            auto b = std::make_shared<Cancellable>(second.subscribe({downstream.receive, complete}));
            return Cancellable([a, b] {
                a->cancel();
                b->cancel();
            });
        });
    }

    // For each value, the time since the previous one on `clock` (for the first, since the
    // subscription). The clock must outlive the subscription, as the shared clock does.
    Publisher<Duration, E> measureInterval(const Clock& clock) const {
        auto upstream = *this;
        const Clock* source = &clock;
        return Publisher<Duration, E>([upstream, source](Subscriber<Duration, E> downstream) {
            struct State {
                explicit State(TimePoint start) : last(start) {}
                std::mutex mutex;
                TimePoint last;
            };
            auto state = std::make_shared<State>(source->now());
            return upstream.subscribe({[state, source, receive = downstream.receive](const T&) {
                                           Duration interval;
                                           {
                                               std::lock_guard lock(state->mutex);
                                               const TimePoint now = source->now();
                                               interval = now - state->last;
                                               state->last = now;
                                           }
                                           receive(interval);
                                       },
                                       downstream.complete});
        });
    }

    // Pairs the n-th value of this publisher with the n-th value of `other`, each pair as soon
    // as both values are there; a value waits for its partner. Finishes once one side has
    // finished and none of its values waits for a partner; fails with the first failure.
    // Pairs are delivered one at a time, in order, whichever thread sent their values.
    template <typename U>
    Publisher<std::pair<T, U>, E> zip(const Publisher<U, E>& other) const {
        auto first = *this;
        auto second = other;
        return Publisher<std::pair<T, U>, E>([first, second](Subscriber<std::pair<T, U>, E> downstream) {
            using Zipped = detail::ZipState<T, U, E>;
            auto state = std::make_shared<Zipped>(std::move(downstream));
            auto a = std::make_shared<Cancellable>(first.subscribe(
                {[state](const T& value) { state->receiveFirst(value); },
                 [state](const Completion<E>& completion) { state->complete(Zipped::Side::first, completion); }}));
            auto b = std::make_shared<Cancellable>(second.subscribe(
                {[state](const U& value) { state->receiveSecond(value); },
                 [state](const Completion<E>& completion) { state->complete(Zipped::Side::second, completion); }}));
            return Cancellable([a, b] {
                a->cancel();
                b->cancel();
            });
        });
    }

private:
    SubscribeFunction subscribe_;
};

namespace detail {

// The values of a zip that wait for a partner. Its lock is held while a pair or the completion
// is delivered, so they arrive in order; it is re-entrant, so a subscriber may cancel from
// inside its delivery.
template <typename T, typename U, typename E>
class ZipState {
public:
    enum class Side { first, second };

    explicit ZipState(Subscriber<std::pair<T, U>, E> downstream) : downstream_(std::move(downstream)) {}

    void receiveFirst(const T& value) {
        std::lock_guard lock(mutex_);
        if (completed_) return;
        firsts_.push_back(value);
        pairWaitingValues();
    }
    void receiveSecond(const U& value) {
        std::lock_guard lock(mutex_);
        if (completed_) return;
        seconds_.push_back(value);
        pairWaitingValues();
    }
    void complete(Side side, const Completion<E>& completion) {
        std::lock_guard lock(mutex_);
        if (completed_) return;
        if (!completion.isFinished()) {
            finish(completion);
            return;
        }
        (side == Side::first ? firstFinished_ : secondFinished_) = true;
        finishWhenNothingCanPair();
    }

private:
    void pairWaitingValues() {
        while (!completed_ && !firsts_.empty() && !seconds_.empty()) {
            std::pair<T, U> pair(std::move(firsts_.front()), std::move(seconds_.front()));
            firsts_.pop_front();
            seconds_.pop_front();
            if (downstream_.receive) downstream_.receive(pair);
        }
        finishWhenNothingCanPair();
    }
    void finishWhenNothingCanPair() {
        if ((firstFinished_ && firsts_.empty()) || (secondFinished_ && seconds_.empty())) {
            finish(Completion<E>::finished());
        }
    }
    void finish(const Completion<E>& completion) {
        if (completed_) return;
        completed_ = true;
        firsts_.clear();
        seconds_.clear();
        if (downstream_.complete) downstream_.complete(completion);
    }

    std::recursive_mutex mutex_;
    Subscriber<std::pair<T, U>, E> downstream_;
    std::deque<T> firsts_;
    std::deque<U> seconds_;
    bool firstFinished_ = false;
    bool secondFinished_ = false;
    bool completed_ = false;
};

}  // namespace detail

}  // namespace concurrency
