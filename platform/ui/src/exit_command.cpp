/*
 * Adds an Escape-key action to a view. The element stores the action, and its behaviour passes
 * everything through to the content. The behaviour also implements ExitCommandHandler and runs the
 * stored action whenever exitCommand is called.
 */
#include "input.hpp"
#include "modifier.hpp"

namespace ui {

namespace detail {
namespace {

class ExitCommandElement final : public ModifierElement {
public:
    ExitCommandElement(View content, std::function<void()> action)
        : ModifierElement(std::move(content)), action(std::move(action)) {}
    std::unique_ptr<Behavior> makeBehavior() const override;
    std::function<void()> action;
};

class ExitCommandBehavior final : public PassThroughBehavior, public ExitCommandHandler {
public:
    void exitCommand(Node& node) override {
        // The action may remove this view: it runs on a copy.
        auto action = node.elementAs<ExitCommandElement>().action;
        // Held in a local until the action returns, so what node.origin() returns stays held while
        // the action runs.
        auto keepAlive = node.origin();
        if (action) action();
    }
    std::string kindName() const override { return "onExitCommand"; }
};

std::unique_ptr<Behavior> ExitCommandElement::makeBehavior() const { return std::make_unique<ExitCommandBehavior>(); }

}  // namespace
}  // namespace detail

View View::onExitCommand(std::function<void()> action) const {
    return detail::modify<detail::ExitCommandElement>(*this, std::move(action));
}

}  // namespace ui
