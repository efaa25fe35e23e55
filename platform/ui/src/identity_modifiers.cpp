/*
 * Modifiers for a view's identity, transition, animation and transaction. Each one wraps the
 * content in a ModifierElement whose behaviour passes through to the content. The id and
 * transition behaviours add only a kind name, though IdElement also refuses updates from a
 * different id. The animation and transaction behaviours run the pass-through update inside an
 * altered transaction, so changes made below see it.
 */
#include "modifier.hpp"

namespace ui {

namespace detail {

namespace {

class IdBehavior final : public PassThroughBehavior {
public:
    std::string kindName() const override { return "id"; }
};

class TransitionBehavior final : public PassThroughBehavior {
public:
    std::string kindName() const override { return "transition"; }
};

// Changes inside animate with the modifier's animation when its watched value changes.
class AnimationElement final : public ModifierElement {
public:
    AnimationElement(View content, std::optional<concurrency::Animation> animation, AnyValue value)
        : ModifierElement(std::move(content)), animation(std::move(animation)), value(std::move(value)) {}
    std::unique_ptr<Behavior> makeBehavior() const override;
    std::optional<concurrency::Animation> animation;
    AnyValue value;
};

class AnimationBehavior final : public PassThroughBehavior {
public:
    void update(Node& node) override {
        const auto& element = node.elementAs<AnimationElement>();
        // The first update only records the value, so a freshly inserted view does not animate. On
        // later updates, 1 then 1 passes straight through, while 1 then 2 applies the animation.
        const bool changed = watched_.hasValue() && !(watched_ == element.value);
        watched_ = element.value;
        if (!changed) {
            PassThroughBehavior::update(node);
            return;
        }
        concurrency::Transaction transaction = concurrency::currentTransaction();
        // Copies the current transaction and replaces only its animation; an empty optional clears
        // any inherited animation for this update.
        transaction.animation = element.animation;
        concurrency::withTransaction(transaction, [&] { PassThroughBehavior::update(node); });
    }
    std::string kindName() const override { return "animation"; }

private:
    AnyValue watched_;
};

std::unique_ptr<Behavior> AnimationElement::makeBehavior() const { return std::make_unique<AnimationBehavior>(); }

class TransactionElement final : public ModifierElement {
public:
    TransactionElement(View content, std::function<void(concurrency::Transaction&)> change)
        : ModifierElement(std::move(content)), change(std::move(change)) {}
    std::unique_ptr<Behavior> makeBehavior() const override;
    std::function<void(concurrency::Transaction&)> change;
};

class TransactionBehavior final : public PassThroughBehavior {
public:
    void update(Node& node) override {
        concurrency::Transaction transaction = concurrency::currentTransaction();
        // The function edits a copy, so the surrounding transaction is left as it was and only
        // this subtree's update sees the change.
        node.elementAs<TransactionElement>().change(transaction);
        concurrency::withTransaction(transaction, [&] { PassThroughBehavior::update(node); });
    }
    std::string kindName() const override { return "transaction"; }
};

std::unique_ptr<Behavior> TransactionElement::makeBehavior() const { return std::make_unique<TransactionBehavior>(); }

}  // namespace

std::unique_ptr<Behavior> IdElement::makeBehavior() const { return std::make_unique<IdBehavior>(); }

// Returns false for an element of another type or one with a different id, so a changed id does
// not update this node in place.
bool IdElement::canUpdate(const Element& next) const {
    auto* other = dynamic_cast<const IdElement*>(&next);
    return other && other->id == id;
}

std::unique_ptr<Behavior> TransitionElement::makeBehavior() const { return std::make_unique<TransitionBehavior>(); }

}  // namespace detail

View View::id(ViewID id) const { return detail::modify<detail::IdElement>(*this, std::move(id)); }

View View::transition(const Transition& transition) const {
    return detail::modify<detail::TransitionElement>(*this, transition);
}

// The watched value arrives type-erased, and AnimationBehavior compares it with == on each update.
View View::animationErased(std::optional<concurrency::Animation> animation, detail::AnyValue value) const {
    return detail::modify<detail::AnimationElement>(*this, std::move(animation), std::move(value));
}

View View::transaction(std::function<void(concurrency::Transaction&)> change) const {
    return detail::modify<detail::TransactionElement>(*this, std::move(change));
}

}  // namespace ui
