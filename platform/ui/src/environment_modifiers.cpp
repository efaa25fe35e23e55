/*
 * Modifiers that change the environment a view's content sees. Each public modifier wraps the view
 * in an EnvironmentElement holding a function. Its EnvironmentBehavior copies that function from
 * the element on every update, and applies it to the environment when modifyEnvironment is called;
 * everything else passes through to the content. The specific setters, such as font or tracking,
 * are thin wrappers that build such a function, capturing their argument by value.
 */
#include "modifier.hpp"

namespace ui {

namespace detail {
namespace {

class EnvironmentElement final : public ModifierElement {
public:
    EnvironmentElement(View content, std::function<void(Environment&)> change)
        : ModifierElement(std::move(content)), change(std::move(change)) {}
    std::unique_ptr<Behavior> makeBehavior() const override;
    std::function<void(Environment&)> change;
};

class EnvironmentBehavior final : public PassThroughBehavior {
public:
    void update(Node& node) override {
        // The function is recopied on every update, before the pass-through update runs, so a
        // rebuilt view with a different value replaces the old function by then.
        change_ = node.elementAs<EnvironmentElement>().change;
        PassThroughBehavior::update(node);
    }
    void modifyEnvironment(Environment& environment) const override {
        // An empty function leaves the environment unchanged.
        if (change_) change_(environment);
    }
    std::string kindName() const override { return "environment"; }

private:
    std::function<void(Environment&)> change_;
};

std::unique_ptr<Behavior> EnvironmentElement::makeBehavior() const { return std::make_unique<EnvironmentBehavior>(); }

}  // namespace
}  // namespace detail

View View::environment(std::function<void(Environment&)> change) const {
    return detail::modify<detail::EnvironmentElement>(*this, std::move(change));
}

View View::foregroundStyle(const ShapeStyle& style) const {
    return environment([style](Environment& environment) { environment.foregroundStyle = style; });
}

View View::font(const graphics::Font& font) const {
    return environment([font](Environment& environment) { environment.font = font; });
}

View View::fontWeight(graphics::FontWeight weight) const {
    // Changes only the weight, keeping the rest of any font set further out.
    return environment([weight](Environment& environment) { environment.font.weight = weight; });
}

View View::tracking(double tracking) const {
    return environment([tracking](Environment& environment) { environment.tracking = tracking; });
}

View View::lineLimit(std::optional<int> lines) const {
    return environment([lines](Environment& environment) { environment.lineLimit = lines; });
}

View View::minimumScaleFactor(double factor) const {
    return environment([factor](Environment& environment) { environment.minimumScaleFactor = factor; });
}

View View::truncationMode(graphics::TruncationMode mode) const {
    return environment([mode](Environment& environment) { environment.truncationMode = mode; });
}

View View::multilineTextAlignment(graphics::TextAlignment alignment) const {
    return environment([alignment](Environment& environment) { environment.multilineTextAlignment = alignment; });
}

View View::disabled(bool disabled) const {
    // Combines with the inherited flag, so it can only turn enabling off: with isEnabled false,
    // disabled(false) gives false && true, which is false.
    return environment([disabled](Environment& environment) { environment.isEnabled = environment.isEnabled && !disabled; });
}

}  // namespace ui
