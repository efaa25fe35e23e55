#pragma once

#include <utility>
#include <variant>

#include "concurrency/subject.hpp"

namespace concurrency {

// A model whose changes can be observed. Each change of one of its Published fields sends
// objectWillChange() before the field takes its new value; the view framework turns the
// changes of one turn of the main run loop into one recomputation. Models live on the main actor.
class ObservableObject {
public:
    ObservableObject() = default;
    ObservableObject(const ObservableObject&) = delete;
    ObservableObject& operator=(const ObservableObject&) = delete;
    virtual ~ObservableObject() = default;

    Publisher<std::monostate> objectWillChange() const { return willChange_.publisher(); }
    void sendWillChange() const { willChange_.send(std::monostate{}); }

private:
    PassthroughSubject<std::monostate> willChange_;
};

// A field of an observable model. Setting it announces the change through its owner, then
// stores the value and publishes it on its own publisher (which starts with the current value).
template <typename T>
class Published {
public:
    Published(ObservableObject& owner, T initial) : owner_(owner), subject_(initial), value_(std::move(initial)) {}
    Published(const Published&) = delete;
    Published& operator=(const Published&) = delete;

    const T& get() const { return value_; }
    operator const T&() const { return value_; }
    const T* operator->() const { return &value_; }

    void set(T value) {
        owner_.sendWillChange();
        value_ = std::move(value);
        subject_.send(value_);
    }
    Published& operator=(T value) {
        set(std::move(value));
        return *this;
    }
    // Changes the value in place (one announcement).
    template <typename F>
    void modify(F&& change) {
        T copy = value_;
        change(copy);
        set(std::move(copy));
    }

    // The current value, then each new one.
    Publisher<T> publisher() const { return subject_.publisher(); }

private:
    ObservableObject& owner_;
    CurrentValueSubject<T> subject_;
    T value_;
};

}  // namespace concurrency
