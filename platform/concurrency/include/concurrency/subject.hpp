/*
 * Broadcasts values and one completion to subscribers held by a SubjectState that every copy of a
 * subject handle shares. Two locks cooperate: a re-entrant delivery lock serialises adding,
 * sending and completing, including the calls into subscribers; a plain mutex guards only the
 * subscriber map and the stored completion. States come from makeSubjectState, which fills self_
 * so subscription cancellables can point back weakly. CurrentValueSubject takes the same delivery
 * lock around storing its value, so a stored value and its broadcast form one step.
 */
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "concurrency/publisher.hpp"

namespace concurrency {

namespace detail {

// The subscribers of a subject. Sends are serialised (a re-entrant lock held while
// delivering), so every subscriber sees the values in the order they were sent, whichever
// thread sent them. After the completion, new subscribers get the completion at once.
template <typename T, typename E>
class SubjectState {
public:
    // The delivery lock is held through registration and the initial value, so no send can slip in
    // between, and the initial value always comes before any later one.
    Cancellable add(Subscriber<T, E> subscriber, const std::optional<T>& initial) {
        std::lock_guard delivering(deliveryMutex_);
        std::uint64_t id;
        {
            std::lock_guard lock(mutex_);
            if (completion_) {
                auto completion = *completion_;
                subscriber.complete(completion);
                return Cancellable();
            }
            id = nextId_++;
            subscribers_.emplace(id, std::make_shared<Subscriber<T, E>>(subscriber));
        }
        if (initial) subscriber.receive(*initial);
        // The cancellable holds the state weakly: cancelling after every subject copy is gone does
        // nothing, and a subscription never keeps the subject alive.
        std::weak_ptr<SubjectState> weak = self_;
        return Cancellable([weak, id] {
            if (auto state = weak.lock()) state->remove(id);
        });
    }

    void send(const T& value) {
        std::lock_guard delivering(deliveryMutex_);
        // The snapshot is taken under the map mutex and delivered outside it, so a receiver may
        // cancel or subscribe without deadlock. The re-entrant delivery lock lets it send again on
        // the same thread.
        for (auto& subscriber : snapshot()) subscriber->receive(value);
    }

    void complete(const Completion<E>& completion) {
        std::lock_guard delivering(deliveryMutex_);
        std::vector<std::shared_ptr<Subscriber<T, E>>> subscribers;
        {
            std::lock_guard lock(mutex_);
            // Only the first completion counts; clearing the map afterwards means later sends
            // reach nobody.
            if (completion_) return;
            completion_ = completion;
            for (auto& [id, subscriber] : subscribers_) subscribers.push_back(subscriber);
            subscribers_.clear();
        }
        for (auto& subscriber : subscribers) subscriber->complete(completion);
    }

    bool isCompleted() const {
        std::lock_guard lock(mutex_);
        return completion_.has_value();
    }

    std::recursive_mutex& deliveryMutex() { return deliveryMutex_; }
    // Left empty unless set by makeSubjectState; the cancellables from add then never remove
    // anything.
    std::weak_ptr<SubjectState> self_;

private:
    std::vector<std::shared_ptr<Subscriber<T, E>>> snapshot() {
        std::lock_guard lock(mutex_);
        std::vector<std::shared_ptr<Subscriber<T, E>>> subscribers;
        for (auto& [id, subscriber] : subscribers_) subscribers.push_back(subscriber);
        return subscribers;
    }
    void remove(std::uint64_t id) {
        std::lock_guard lock(mutex_);
        // An id that was already removed, or cleared by complete, is ignored.
        subscribers_.erase(id);
    }

    std::recursive_mutex deliveryMutex_;
    mutable std::mutex mutex_;
    std::uint64_t nextId_ = 1;
    std::map<std::uint64_t, std::shared_ptr<Subscriber<T, E>>> subscribers_;
    std::optional<Completion<E>> completion_;
};

template <typename T, typename E>
std::shared_ptr<SubjectState<T, E>> makeSubjectState() {
    auto state = std::make_shared<SubjectState<T, E>>();
    state->self_ = state;
    return state;
}

}  // namespace detail

// Broadcasts each value sent to the subscribers present at that moment. A handle: copies
// share one subject. Safe to use from any thread.
template <typename T, typename E = Never>
class PassthroughSubject {
public:
    PassthroughSubject() : state_(detail::makeSubjectState<T, E>()) {}

    void send(const T& value) const { state_->send(value); }
    void send(const Completion<E>& completion) const { state_->complete(completion); }
    void finish() const { state_->complete(Completion<E>::finished()); }
    void fail(E error) const { state_->complete(Completion<E>::failure(std::move(error))); }

    Publisher<T, E> publisher() const {
        auto state = state_;
        return Publisher<T, E>(
            [state](Subscriber<T, E> subscriber) { return state->add(std::move(subscriber), std::nullopt); });
    }

private:
    std::shared_ptr<detail::SubjectState<T, E>> state_;
};

// Holds a current value: a new subscriber receives it first, then every later value.
template <typename T, typename E = Never>
class CurrentValueSubject {
public:
    explicit CurrentValueSubject(T initial)
        : state_(detail::makeSubjectState<T, E>()), value_(std::make_shared<Value>(std::move(initial))) {}

    // Returns a copy taken under the value's own lock.
    T value() const {
        std::lock_guard lock(value_->mutex);
        return value_->current;
    }
    void send(const T& value) const {
        // Storing and broadcasting happen under the delivery lock that publisher() also takes. A
        // new subscriber therefore gets either the old value followed by this one, or only this
        // one, never both or neither.
        std::lock_guard delivering(state_->deliveryMutex());
        {
            std::lock_guard lock(value_->mutex);
            value_->current = value;
        }
        state_->send(value);
    }
    void send(const Completion<E>& completion) const { state_->complete(completion); }
    void finish() const { state_->complete(Completion<E>::finished()); }
    void fail(E error) const { state_->complete(Completion<E>::failure(std::move(error))); }

    Publisher<T, E> publisher() const {
        auto state = state_;
        auto value = value_;
        return Publisher<T, E>([state, value](Subscriber<T, E> subscriber) {
            // This read-then-add is atomic with respect to send, for the reason given in send.
            std::lock_guard delivering(state->deliveryMutex());
            std::optional<T> current;
            {
                std::lock_guard lock(value->mutex);
                current = value->current;
            }
            return state->add(std::move(subscriber), current);
        });
    }

private:
    struct Value {
        explicit Value(T initial) : current(std::move(initial)) {}
        std::mutex mutex;
        T current;
    };
    std::shared_ptr<detail::SubjectState<T, E>> state_;
    // Shared, so every copy of this subject reads and writes one current value.
    std::shared_ptr<Value> value_;
};

}  // namespace concurrency
