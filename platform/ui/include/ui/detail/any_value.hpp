/*
 * Holds any equatable value behind a shared, immutable holder, so copies of an AnyValue share one
 * holder. Two values are compared by their dynamic type first and their value second.
 */
#pragma once

#include <concepts>
#include <memory>
#include <typeinfo>
#include <utility>

namespace ui::detail {

// A copyable value of any equatable type, compared by type and value. Used for the values a
// view watches (onChange, animation(_:value:)).
class AnyValue {
public:
    AnyValue() = default;
    template <typename T>
    explicit AnyValue(T value) : holder_(std::make_shared<Holder<T>>(std::move(value))) {
        static_assert(std::equality_comparable<T>, "a watched value must be equatable");
    }

    bool hasValue() const { return holder_ != nullptr; }
    template <typename T>
    const T& get() const {
        return static_cast<const Holder<T>&>(*holder_).value;
    }

    bool operator==(const AnyValue& other) const {
        // Two empty values are equal; an empty value never equals a filled one.
        if (!holder_ || !other.holder_) return holder_ == other.holder_;
        return holder_->equals(*other.holder_);
    }

private:
    struct Base {
        virtual ~Base() = default;
        virtual bool equals(const Base& other) const = 0;
        virtual const std::type_info& type() const = 0;
    };
    template <typename T>
    struct Holder final : Base {
        explicit Holder(T value) : value(std::move(value)) {}
        bool equals(const Base& other) const override {
            // The type check comes before the cast, so the downcast happens only when other really
            // holds a T. For example, int 1 and long 1 compare unequal.
            return other.type() == typeid(T) && static_cast<const Holder&>(other).value == value;
        }
        const std::type_info& type() const override { return typeid(T); }
        T value;
    };
    std::shared_ptr<const Base> holder_;
};

}  // namespace ui::detail
