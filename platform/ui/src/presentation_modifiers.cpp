/*
 * Adds the sheet, cover, alert, focus and content-shape modifiers to View and builds the card used
 * for alerts. Each modifier wraps its content in a ModifierElement whose behaviour does the work.
 * The presentation behaviour hands a Presentation to the screen while its binding is true and the
 * node is active, and withdraws it when the binding turns false, the node leaves view or the
 * behaviour is destroyed. The content-shape behaviour widens hit testing to a shape over the
 * frame. The focus behaviour registers its node with the screen and reads and writes focus through
 * the binding.
 */
#include <algorithm>

#include "graphics/text.hpp"
#include "input.hpp"
#include "modifier.hpp"
#include "presentation.hpp"
#include "ui/alert.hpp"
#include "ui/button.hpp"
#include "ui/color.hpp"
#include "ui/shapes.hpp"
#include "ui/stacks.hpp"
#include "ui/text.hpp"

namespace ui {

namespace detail {
namespace {

// Asks the screen to show a sheet, a cover or an alert while a binding holds.
class PresentationElement final : public ModifierElement {
public:
    PresentationElement(View content, Presentation::Kind kind, Binding<bool> isPresented, View presented)
        : ModifierElement(std::move(content)),
          kind(kind),
          isPresented(std::move(isPresented)),
          presented(std::move(presented)) {}
    std::unique_ptr<Behavior> makeBehavior() const override;
    Presentation::Kind kind;
    Binding<bool> isPresented;
    View presented;
};

// presenting_ records whether the screen holds a presentation from this behaviour, so
// presentationEnded is only sent while one is held.
class PresentationBehavior final : public PassThroughBehavior {
public:
    ~PresentationBehavior() override {
        // screen_ is set only by update, so a behaviour that was never updated does not reach any
        // screen.
        if (screen_ && presenting_) screen_->presentationEnded(this);
    }

    void update(Node& node) override {
        PassThroughBehavior::update(node);
        screen_ = &node.screen();
        const auto& element = node.elementAs<PresentationElement>();
        // Each update while shown sends a new Presentation, so a changed view or environment
        // reaches the screen. This behaviour's address goes to presentationChanged and later to
        // presentationEnded.
        const bool shown = element.isPresented.get() && node.isActive() != false;
        if (shown) {
            auto presentation = std::make_unique<Presentation>();
            presentation->kind = element.kind;
            presentation->content = element.presented;
            // The dismiss closure holds its own copy of the binding, so it still works after the
            // element is replaced.
            presentation->dismiss = [binding = element.isPresented] { binding.set(false); };
            presentation->environment = node.environment();
            // withOrigin marks the nodes installed for the presented content as made by this
            // node's component instance.
            withOrigin(node.origin(), [&] { node.screen().presentationChanged(this, std::move(presentation)); });
            presenting_ = true;
        } else if (presenting_) {
            node.screen().presentationEnded(this);
            presenting_ = false;
        }
    }
    // Leaving view ends the presentation but leaves the binding true, so didAppear can bring it
    // back.
    void didDisappear(Node& node) override {
        if (!presenting_) return;
        node.screen().presentationEnded(this);
        presenting_ = false;
    }
    // Presents again by invalidating the node rather than directly; the next update sees the
    // binding and the active state together.
    void didAppear(Node& node) override {
        // Shown again (a page popped back into view): present what the binding says.
        if (!presenting_ && node.elementAs<PresentationElement>().isPresented.get()) node.invalidate({});
    }
    std::string kindName() const override { return "presentation"; }

private:
    Screen* screen_ = nullptr;
    bool presenting_ = false;
};

std::unique_ptr<Behavior> PresentationElement::makeBehavior() const { return std::make_unique<PresentationBehavior>(); }

// Takes taps over a shape whether or not anything is drawn there.
class ContentShapeElement final : public ModifierElement {
public:
    ContentShapeElement(View content, Shape shape) : ModifierElement(std::move(content)), shape(std::move(shape)) {}
    std::unique_ptr<Behavior> makeBehavior() const override;
    Shape shape;
};

class ContentShapeBehavior final : public ModifierBehavior {
public:
    Node* hitTest(Node& node, Point point, concurrency::TimePoint now) override {
        // Children come first: a hit on drawn content returns that child. Only then is the shape
        // tested, built over the presented frame at `now`, so the whole shape takes taps even
        // where nothing is painted.
        if (Node* hit = ModifierBehavior::hitTest(node, point, now)) return hit;
        return node.elementAs<ContentShapeElement>().shape.path(node.presentedFrame(now)).contains(point) ? &node
                                                                                                          : nullptr;
    }
    std::string kindName() const override { return "contentShape"; }
};

std::unique_ptr<Behavior> ContentShapeElement::makeBehavior() const { return std::make_unique<ContentShapeBehavior>(); }

// Holds the keyboard focus while its binding says so.
class FocusElement final : public ModifierElement {
public:
    FocusElement(View content, Binding<bool> isFocused) : ModifierElement(std::move(content)), isFocused(std::move(isFocused)) {}
    std::unique_ptr<Behavior> makeBehavior() const override;
    Binding<bool> isFocused;
};

class FocusBehavior final : public PassThroughBehavior, public FocusHandler {
public:
    // Registers with the screen on the first update only. From then on the screen reads and moves
    // focus through isFocused and setFocused, which go straight to the binding.
    void update(Node& node) override {
        if (!registered_) {
            node.screen().registerFocusable(node);
            registered_ = true;
        }
        PassThroughBehavior::update(node);
    }
    bool isFocused(const Node& node) const override { return node.elementAs<FocusElement>().isFocused.get(); }
    void setFocused(Node& node, bool focused) override { node.elementAs<FocusElement>().isFocused.set(focused); }
    std::string kindName() const override { return "focused"; }

private:
    bool registered_ = false;
};

std::unique_ptr<Behavior> FocusElement::makeBehavior() const { return std::make_unique<FocusBehavior>(); }

// Colours and sizes of the alert card; alertWidth also sets the room each half gets in
// fitSideBySide.
const graphics::Color alertBackground = graphics::Color::rgb255(242, 242, 247, 0.98);
const graphics::Color separatorColor = graphics::Color::rgb255(60, 60, 67, 0.29);
const graphics::Color accentColor = graphics::Color::rgb255(0, 122, 255);
const graphics::Color destructiveColor = graphics::Color::rgb255(255, 59, 48);
constexpr double alertWidth = 270;
constexpr double alertButtonHeight = 44;

constexpr double alertButtonPadding = 8;

graphics::Font alertButtonFont(const AlertButton& button) {
    // fitSideBySide measures with this same font, so its measurement matches what alertButton
    // draws.
    return Font::system(17, button.role == AlertButtonRole::cancel ? FontWeight::semibold : FontWeight::regular);
}

// Two buttons share a row when each title fits in its half at full size; otherwise they are
// stacked, as is each of three or more.
bool fitSideBySide(const std::vector<AlertButton>& buttons) {
    // Each half leaves room for a title of 270 / 2 − 2 × 8 = 119 points. Titles are measured on
    // one line with unbounded room, so a title wider than 119 points stacks the pair, even though
    // minimumScaleFactor could have shrunk it.
    const double room = alertWidth / 2 - 2 * alertButtonPadding;
    return std::all_of(buttons.begin(), buttons.end(), [room](const AlertButton& button) {
        graphics::TextStyle style;
        style.font = alertButtonFont(button);
        style.wraps = false;
        return graphics::TextLayout(button.title, style, {infinity, infinity}).size().width <= room;
    });
}

View alertButton(const AlertButton& button, const std::function<void()>& close) {
    // close runs inside withAnimation so the alert leaves animated; the button's own action runs
    // afterwards and is skipped when null.
    auto action = [button, close] {
        concurrency::withAnimation([&] { close(); });
        if (button.action) button.action();
    };
    const auto color = button.role == AlertButtonRole::destructive ? destructiveColor : accentColor;
    // The id comes from the title, so reconciliation matches the buttons by title. contentShape
    // makes the whole padded, full-width frame take taps.
    return Button(action, Text(button.title)
                              .font(alertButtonFont(button))
                              .foregroundStyle(color)
                              .lineLimit(1)
                              .minimumScaleFactor(0.7)
                              .padding(Edges::horizontal(), alertButtonPadding)
                              .frame({.maxWidth = infinity, .minHeight = alertButtonHeight})
                              .contentShape(Rectangle()))
        .id(ViewID("alert-button-" + button.title));
}

View separator(bool vertical) {
    // A vertical separator is 0.5 wide and one button row tall; a horizontal one is 0.5 tall and
    // takes the width it is offered.
    return vertical ? Rectangle().fill(separatorColor).frame(0.5, alertButtonHeight)
                    : Rectangle().fill(separatorColor).frame(std::nullopt, 0.5);
}

}  // namespace

View alertView(const std::string& title, const std::string& message, const std::vector<AlertButton>& buttons,
               const std::function<void()>& close) {
    // The title and the message are shown whole, however many lines they take.
    std::vector<View> texts{Text(title).font(Font::system(17, FontWeight::semibold)).fixedSize(false, true)};
    // An empty message is left out, so no spacing is added under the title.
    if (!message.empty()) texts.push_back(Text(message).font(Font::system(13)).fixedSize(false, true));
    View heading = VStack({.spacing = 4}, std::move(texts))
                       .multilineTextAlignment(graphics::TextAlignment::center)
                       .foregroundStyle(graphics::Color::black())
                       .padding(EdgeInsets{19, 16, 19, 16});

    std::vector<AlertButton> shown = buttons;
    // With no buttons, a single cancel-role "OK" is shown; its null action leaves only close, so
    // the alert can still be dismissed.
    if (shown.empty()) shown.push_back(AlertButton{"OK", nullptr, AlertButtonRole::cancel});
    std::vector<View> rows{heading};
    // Only exactly two buttons that both fit share a row, split by a vertical separator. Otherwise
    // each button gets its own row under a horizontal separator, so three short buttons still
    // stack.
    if (shown.size() == 2 && fitSideBySide(shown)) {
        rows.push_back(separator(false));
        rows.push_back(HStack({.spacing = 0},
                              {alertButton(shown[0], close), separator(true), alertButton(shown[1], close)}));
    } else {
        for (const auto& button : shown) {
            rows.push_back(separator(false));
            rows.push_back(alertButton(button, close));
        }
    }
    View card = VStack({.spacing = 0}, std::move(rows))
                    .frame(alertWidth, std::nullopt)
                    .background(RoundedRectangle(14, graphics::CornerStyle::continuous).fill(alertBackground));
    // The dimmed backdrop ignores the safe area so that it covers the whole screen, and the card
    // is laid over it.
    return ZStack({Color::black(0.2).ignoresSafeArea(), card});
}

}  // namespace detail

// sheet and fullScreenCover differ only in the Kind they pass.
View View::sheet(Binding<bool> isPresented, View content) const {
    return detail::modify<detail::PresentationElement>(*this, detail::Presentation::Kind::sheet, std::move(isPresented),
                                                        std::move(content));
}

View View::fullScreenCover(Binding<bool> isPresented, View content) const {
    return detail::modify<detail::PresentationElement>(*this, detail::Presentation::Kind::cover, std::move(isPresented),
                                                        std::move(content));
}

View View::alert(std::string title, Binding<bool> isPresented, std::vector<AlertButton> buttons,
                 std::string message) const {
    // The binding is copied for close before isPresented is moved into the element. The alert view
    // is built here once, with its title, message and buttons fixed when the modifier is applied.
    auto binding = isPresented;
    auto close = [binding] { binding.set(false); };
    return detail::modify<detail::PresentationElement>(*this, detail::Presentation::Kind::alert, std::move(isPresented),
                                                        detail::alertView(title, message, buttons, close));
}

View View::focused(Binding<bool> isFocused) const {
    return detail::modify<detail::FocusElement>(*this, std::move(isFocused));
}

View View::contentShape(const Shape& shape) const { return detail::modify<detail::ContentShapeElement>(*this, shape); }

}  // namespace ui
