#pragma once

#include <concepts>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include "concurrency/observable.hpp"

namespace ui {

namespace detail {

class Node;

// One piece of storage that a view owns: it lives as long as the view's identity.
struct StorageBox {
    virtual ~StorageBox() = default;
    Node* owner = nullptr;  // cleared when the view goes
};

template <typename T>
struct ValueBox final : StorageBox {
    explicit ValueBox(T value) : value(std::move(value)) {}
    T value;
};

// The storage of the member at `address`, when that address lies inside a view that is
// installed on the screen: the one made by `make` the first time, the same one afterwards.
// Null when the address is not inside an installed view.
std::shared_ptr<StorageBox> installedStorage(const void* address,
                                             const std::function<std::shared_ptr<StorageBox>()>& make);
// Schedules the owner's recomputation under the current transaction.
void storageChanged(const StorageBox& box);
// Notes that the view being computed reads `model`, so that its changes recompute that view.
void trackModel(std::shared_ptr<const concurrency::ObservableObject> model);
// Reports (once per kind) that view storage was used outside an installed view.
void reportUninstalledStorage(const char* kind);

}  // namespace detail

// Read and write access to a value that lives elsewhere (a view's state, a model's field).
// A binding made with readOnly() or constant() ignores writes.
template <typename T>
class Binding {
public:
    Binding(std::function<T()> get, std::function<void(T)> set) : get_(std::move(get)), set_(std::move(set)) {}

    static Binding constant(T value) {
        return Binding([value] { return value; }, [](T) {});
    }
    static Binding readOnly(std::function<T()> get) {
        return Binding(std::move(get), [](T) {});
    }

    T get() const { return get_(); }
    T operator*() const { return get_(); }
    void set(T value) const { set_(std::move(value)); }

    // A binding to one field of the value: writes read the whole value, change the field
    // and write the whole value back.
    template <typename U, typename C = T>
        requires std::is_class_v<C>
    Binding<U> member(U C::*field) const {
        auto outer = *this;
        return Binding<U>([outer, field] { return outer.get().*field; },
                          [outer, field](U value) {
                              T whole = outer.get();
                              whole.*field = std::move(value);
                              outer.set(std::move(whole));
                          });
    }
    // A binding through a conversion each way.
    template <typename U>
    Binding<U> map(std::function<U(const T&)> read, std::function<T(U)> write) const {
        auto outer = *this;
        return Binding<U>([outer, read] { return read(outer.get()); },
                          [outer, write](U value) { outer.set(write(std::move(value))); });
    }

private:
    std::function<T()> get_;
    std::function<void(T)> set_;
};

// A value owned by a view: a member of a view of your own. It is made with its initial value
// when the view is installed, survives every recomputation of that view and goes with the
// view's identity. Setting it recomputes the view (under the current transaction, so a change
// inside withAnimation animates). Copies made from an installed view share its storage, so an
// action may capture the state by value.
template <typename T>
class State {
public:
    State()
        requires std::default_initializable<T>
        : State(T{}) {}
    State(T initial) : initial_(std::make_shared<const T>(std::move(initial))) {}  // NOLINT
    State(const State& other) : initial_(other.initial_), box_(other.installedBox()) {}
    State& operator=(const State& other) {
        initial_ = other.initial_;
        box_ = other.installedBox();
        return *this;
    }

    const T& get() const { return box()->value; }
    const T& operator*() const { return get(); }
    const T* operator->() const { return &get(); }

    void set(T value) const {
        auto storage = box();
        if constexpr (std::equality_comparable<T>) {
            if (storage->value == value) return;
        }
        storage->value = std::move(value);
        detail::storageChanged(*storage);
    }
    template <typename F>
    void modify(F&& change) const {
        T copy = get();
        std::forward<F>(change)(copy);
        set(std::move(copy));
    }

    Binding<T> binding() const {
        State state = *this;
        state.box();
        return Binding<T>([state] { return state.get(); }, [state](T value) { state.set(std::move(value)); });
    }

private:
    using Box = detail::ValueBox<T>;

    std::shared_ptr<Box> installedBox() const {
        if (!box_) {
            auto found = detail::installedStorage(this, [this] { return std::make_shared<Box>(*initial_); });
            if (found) box_ = std::static_pointer_cast<Box>(found);
        }
        return box_;
    }
    const std::shared_ptr<Box>& box() const {
        if (!installedBox()) {
            detail::reportUninstalledStorage("State");
            box_ = std::make_shared<Box>(*initial_);
        }
        return box_;
    }

    std::shared_ptr<const T> initial_;
    mutable std::shared_ptr<Box> box_;
};

// An observable model owned by a view: made once by `make` when the view first reads it and
// kept as long as the view's identity. A view that reads it through -> is recomputed when
// the model changes.
template <typename T>
class StateObject {
    static_assert(std::derived_from<T, concurrency::ObservableObject>, "a state object is an observable model");

public:
    explicit StateObject(std::function<std::shared_ptr<T>()> make)
        : make_(std::make_shared<const std::function<std::shared_ptr<T>()>>(std::move(make))) {}
    StateObject(const StateObject& other) : make_(other.make_), box_(other.installedBox()) {}
    StateObject& operator=(const StateObject& other) {
        make_ = other.make_;
        box_ = other.installedBox();
        return *this;
    }

    // The model; reading it while a view is computed makes that view observe it.
    std::shared_ptr<T> get() const {
        const auto& model = box()->value;
        detail::trackModel(model);
        return model;
    }
    T* operator->() const { return get().get(); }
    T& operator*() const { return *get(); }

private:
    using Box = detail::ValueBox<std::shared_ptr<T>>;

    std::shared_ptr<Box> installedBox() const {
        if (!box_) {
            auto found = detail::installedStorage(this, [this] { return std::make_shared<Box>((*make_)()); });
            if (found) box_ = std::static_pointer_cast<Box>(found);
        }
        return box_;
    }
    const std::shared_ptr<Box>& box() const {
        if (!installedBox()) {
            detail::reportUninstalledStorage("StateObject");
            box_ = std::make_shared<Box>((*make_)());
        }
        return box_;
    }

    std::shared_ptr<const std::function<std::shared_ptr<T>()>> make_;
    mutable std::shared_ptr<Box> box_;
};

// An observable model a view is given: reading it through -> while the view is computed
// makes the view observe it.
template <typename T>
class ObservedObject {
    static_assert(std::derived_from<T, concurrency::ObservableObject>, "an observed object is an observable model");

public:
    ObservedObject(std::shared_ptr<T> model) : model_(std::move(model)) {}  // NOLINT

    std::shared_ptr<T> get() const {
        detail::trackModel(model_);
        return model_;
    }
    T* operator->() const { return get().get(); }
    T& operator*() const { return *get(); }

private:
    std::shared_ptr<T> model_;
};

}  // namespace ui
