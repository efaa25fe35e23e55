/*
 * Provides Button and onTapGesture as modifier elements that wrap a label or some content and
 * store an action. Their behaviors accept taps and run the stored action when tapped. The button's
 * behavior also keeps the pressed state that input sets. While pressed, it draws its label in a
 * group at reduced opacity, records that opacity in snapshots and reports it as the content
 * opacity. The tap gesture passes layout and drawing through unchanged. Button with a title wraps
 * a Text set in the accent color.
 */
#include "fingerprint.hpp"
#include "input.hpp"
#include "modifier.hpp"
#include "ui/button.hpp"
#include "ui/text.hpp"

namespace ui {

namespace detail {
namespace {

// How much of the label shows while a button is pressed (the default style).
constexpr double pressedOpacity = 0.25;
const graphics::Color accentColor = graphics::Color::rgb255(0, 122, 255);

class ButtonElement final : public ModifierElement {
public:
    ButtonElement(View label, std::function<void()> action) : ModifierElement(std::move(label)), action(std::move(action)) {}
    std::unique_ptr<Behavior> makeBehavior() const override;
    std::function<void()> action;
};

class ButtonBehavior final : public ModifierBehavior, public TapHandler {
public:
    void draw(Node& node, DrawContext& context) override {
        // When not pressed, the label draws exactly as a plain modifier would.
        if (!pressed_) {
            ModifierBehavior::draw(node, context);
            return;
        }
        // The label is drawn into a group composited at pressedOpacity, rather than fading each of
        // its parts on its own.
        context.canvas.drawGroup(pressedOpacity, [&](graphics::Canvas& canvas) {
            DrawContext inner{canvas, context.now, context.damage};
            ModifierBehavior::draw(node, inner);
        });
    }
    void snapshot(Node& node, Snapshot& snapshot) override {
        Snapshot::Saver saver(snapshot);
        // The opacity group is recorded only while pressed, so the snapshot differs between the
        // pressed and released states.
        if (pressed_) snapshot.group(Fingerprint().add(pressedOpacity).value());
        ModifierBehavior::snapshot(node, snapshot);
    }
    double contentOpacity(const Node&, concurrency::TimePoint) const override { return pressed_ ? pressedOpacity : 1; }

    bool takesTaps(const Node&) const override { return true; }
    void setPressed(Node&, bool pressed) override { pressed_ = pressed; }
    void tapped(Node& node) override {
        // The action may change what the screen shows, this button included: it runs on a copy.
        auto action = node.elementAs<ButtonElement>().action;
        // node.origin() is held in a local until the action returns, alongside the copied action.
        auto keepAlive = node.origin();
        if (action) action();
    }
    std::string kindName() const override { return "Button"; }

private:
    bool pressed_ = false;
};

std::unique_ptr<Behavior> ButtonElement::makeBehavior() const { return std::make_unique<ButtonBehavior>(); }

class TapGestureElement final : public ModifierElement {
public:
    TapGestureElement(View content, std::function<void()> action)
        : ModifierElement(std::move(content)), action(std::move(action)) {}
    std::unique_ptr<Behavior> makeBehavior() const override;
    std::function<void()> action;
};

class TapGestureBehavior final : public PassThroughBehavior, public TapHandler {
public:
    bool takesTaps(const Node&) const override { return true; }
    // Same as the button's tap, but with no pressed look: the content draws unchanged whether or
    // not it is pressed.
    void tapped(Node& node) override {
        auto action = node.elementAs<TapGestureElement>().action;
        auto keepAlive = node.origin();
        if (action) action();
    }
    std::string kindName() const override { return "onTapGesture"; }
};

std::unique_ptr<Behavior> TapGestureElement::makeBehavior() const { return std::make_unique<TapGestureBehavior>(); }

}  // namespace
}  // namespace detail

View Button(std::function<void()> action, View label) {
    return View(std::make_shared<detail::ButtonElement>(std::move(label), std::move(action)));
}

View Button(std::string title, std::function<void()> action) {
    // The title form puts the label in the accent color and forwards to the label form.
    return Button(std::move(action), Text(std::move(title)).foregroundStyle(detail::accentColor));
}

View View::onTapGesture(std::function<void()> action) const {
    return detail::modify<detail::TapGestureElement>(*this, std::move(action));
}

}  // namespace ui
