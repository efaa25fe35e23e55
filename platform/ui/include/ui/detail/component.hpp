/*
 * Wraps a view value of your own in an element the framework can install. The element keeps its
 * own copy of the value. Each instantiate() copies it again into a ComponentInstance held by the
 * node: body() rebuilds the view from that copy, and address() with size() give that copy's byte
 * range. The View constructor template at the end wraps a component this way.
 */
#pragma once

#include <cstddef>
#include <memory>
#include <typeinfo>
#include <utility>

#include "ui/detail/element.hpp"

namespace ui {

namespace detail {

// A view of your own as installed: the node's own copy of the value, whose address range
// locates the view's State and StateObject members.
class ComponentInstance {
public:
    virtual ~ComponentInstance() = default;
    virtual View body() const = 0;
    virtual const void* address() const = 0;
    virtual std::size_t size() const = 0;
};

template <typename T>
class ComponentInstanceOf final : public ComponentInstance {
public:
    explicit ComponentInstanceOf(const T& value) : value_(value) {}
    View body() const override { return View(value_.body()); }
    const void* address() const override { return &value_; }
    std::size_t size() const override { return sizeof(T); }

private:
    T value_;
};

class ComponentElementBase : public Element {
public:
    virtual std::shared_ptr<ComponentInstance> instantiate() const = 0;
    virtual const std::type_info& componentType() const = 0;
    bool canUpdate(const Element& next) const override;
    std::unique_ptr<Behavior> makeBehavior() const override;
};

template <typename T>
class ComponentElement final : public ComponentElementBase {
public:
    explicit ComponentElement(T value) : value_(std::move(value)) {}
    std::shared_ptr<ComponentInstance> instantiate() const override {
        // Each call makes a fresh copy, so an installed node's value lives apart from the
        // element's and from other nodes' copies.
        return std::make_shared<ComponentInstanceOf<T>>(value_);
    }
    const std::type_info& componentType() const override { return typeid(T); }

private:
    T value_;
};

}  // namespace detail

template <ViewComponent T>
View::View(T component) : element_(std::make_shared<detail::ComponentElement<T>>(std::move(component))) {}

}  // namespace ui
