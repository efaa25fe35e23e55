#pragma once

#include <memory>
#include <utility>

#include "node.hpp"

namespace ui::detail {

// A modifier: one content view and what the modifier changes about it.
class ModifierElement : public Element {
public:
    explicit ModifierElement(View content) : content(std::move(content)) {}
    View content;
};

// Installs the content as the node's one child. Lays it out in the node's place unless a
// modifier says otherwise.
class ModifierBehavior : public Behavior {
public:
    void update(Node& node) override;
    bool isModifier() const override { return true; }
    // The content child (null while it is being removed or absent).
    static Node* content(const Node& node);
};

// A modifier that changes nothing about layout or drawing (identity, lifecycle, environment):
// an empty content stays empty.
class PassThroughBehavior : public ModifierBehavior {
public:
    bool isTransparent() const override { return true; }
};

// Makes a view of a modifier element of type E over `content`.
template <typename E, typename... Args>
View modify(const View& content, Args&&... args) {
    return View(std::make_shared<const E>(content, std::forward<Args>(args)...));
}

// The explicit identity given by .id().
class IdElement final : public ModifierElement {
public:
    IdElement(View content, ViewID id) : ModifierElement(std::move(content)), id(std::move(id)) {}
    std::unique_ptr<Behavior> makeBehavior() const override;
    bool canUpdate(const Element& next) const override;
    ViewID id;
};

// The transition a view enters and leaves with.
class TransitionElement final : public ModifierElement {
public:
    TransitionElement(View content, Transition transition)
        : ModifierElement(std::move(content)), transition(std::move(transition)) {}
    std::unique_ptr<Behavior> makeBehavior() const override;
    Transition transition;
};

// The root of a screen's or a presentation's tree: it keeps its node whatever the content.
class RootElement final : public ModifierElement {
public:
    using ModifierElement::ModifierElement;
    std::unique_ptr<Behavior> makeBehavior() const override;
};
View rootView(View content);

}  // namespace ui::detail
