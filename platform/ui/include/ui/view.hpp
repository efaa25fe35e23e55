#pragma once

#include <any>
#include <concepts>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

#include "concurrency/cancellable.hpp"
#include "concurrency/publisher.hpp"
#include "concurrency/transaction.hpp"
#include "graphics/color.hpp"
#include "graphics/font.hpp"
#include "graphics/text.hpp"
#include "ui/animation.hpp"
#include "ui/detail/any_value.hpp"
#include "ui/geometry.hpp"
#include "ui/state.hpp"
#include "ui/style.hpp"
#include "ui/task.hpp"

namespace ui {

class View;
class Shape;
struct Environment;
struct ToolbarItem;
struct AlertButton;

namespace detail {
class Element;
class ComponentElementBase;
template <typename T>
class ComponentElement;
}  // namespace detail

// A view of your own: a value with a body made of other views. Its fields are its inputs
// (and its State, StateObject and ObservedObject members); the framework evaluates body()
// whenever the view is installed or something it reads changes. (View itself is tested first:
// asking whether View is copyable while View's constructors are being chosen recurses in clang.)
template <typename T>
concept ViewComponent = !std::derived_from<T, View> && std::copy_constructible<T> && requires(const T& view) {
    { view.body() } -> std::convertible_to<View>;
};

// A frame whose size follows its content within limits, and can grow to what is offered:
// .frame({.maxWidth = ui::infinity}) takes the whole width.
struct FlexibleFrame {
    std::optional<double> minWidth{};
    std::optional<double> maxWidth{};
    std::optional<double> minHeight{};
    std::optional<double> maxHeight{};
    Alignment alignment = Alignment::center;
};

// The identity given by .id(): views with different ids are different views, so changing it
// replaces the view and its state.
class ViewID {
public:
    ViewID(std::string text) : text_(std::move(text)) {}  // NOLINT: ids are written as values
    ViewID(const char* text) : text_(text) {}             // NOLINT
    template <typename T>
        requires std::is_integral_v<T> || std::is_enum_v<T>
    ViewID(T value) : text_("#" + std::to_string(static_cast<long long>(value))) {}  // NOLINT

    const std::string& text() const { return text_; }
    bool operator==(const ViewID&) const = default;

private:
    std::string text_;
};

enum class TitleDisplayMode { automatic, inlineTitle, large };
enum class Visibility { automatic, visible, hidden };

// A description of part of a screen: a value that says what to show, recomputed freely.
// Views are cheap to copy (copies share the description). Every modifier returns a new view
// that wraps this one.
class View {
public:
    // Nothing: takes no space and draws nothing.
    View();
    template <ViewComponent T>
    View(T component);  // NOLINT: a view of your own is a view

    explicit View(std::shared_ptr<const detail::Element> element) : element_(std::move(element)) {}
    const std::shared_ptr<const detail::Element>& element() const { return element_; }
    bool isEmpty() const;

    // ---- Layout

    // A fixed size; a dimension left out takes the content's.
    View frame(std::optional<double> width, std::optional<double> height,
               Alignment alignment = Alignment::center) const;
    View frame(const FlexibleFrame& frame) const;
    View padding(double length = 16) const;
    View padding(Edges edges, double length = 16) const;
    View padding(const EdgeInsets& insets) const;
    // Moves the drawing (and the area that takes taps) without changing the layout.
    View offset(double x, double y) const;
    View offset(Point offset) const { return this->offset(offset.x, offset.y); }
    // Proposes the content a size of the given width ÷ height ratio (the content's own when
    // absent) that fits in or fills what is offered.
    View aspectRatio(std::optional<double> ratio, ContentMode mode) const;
    View scaledToFit() const { return aspectRatio(std::nullopt, ContentMode::fit); }
    View scaledToFill() const { return aspectRatio(std::nullopt, ContentMode::fill); }
    // Extends the view under the safe-area insets of the given edges where it touches them.
    View ignoresSafeArea(Edges edges = Edges::all()) const;
    // Gives the content its ideal size in the given dimensions, whatever is offered.
    View fixedSize(bool horizontal = true, bool vertical = true) const;

    // ---- Drawing

    View rotationEffect(Angle angle, UnitPoint anchor = UnitPoint::center()) const;
    View scaleEffect(double scale, UnitPoint anchor = UnitPoint::center()) const;
    View scaleEffect(double x, double y, UnitPoint anchor = UnitPoint::center()) const;
    View opacity(double opacity) const;
    // Lays `content` over this view, proposed this view's size and aligned in its frame.
    View overlay(View content, Alignment alignment = Alignment::center) const;
    View background(View content, Alignment alignment = Alignment::center) const;
    // Fills the view's frame behind it, extended under the safe area at the given edges.
    View background(const ShapeStyle& style, Edges ignoresSafeAreaEdges = Edges::all()) const;
    View clipShape(const Shape& shape) const;
    // Clips to the view's frame.
    View clipped() const;
    // Shows this view only where `mask` is drawn, through its opacity.
    View mask(View mask, Alignment alignment = Alignment::center) const;
    // The view with the shadow it casts: a radius of 0 is a hard shadow.
    View shadow(graphics::Color color, double radius, double x = 0, double y = 0) const;
    // Draws the view as one picture before opacity or shadows apply to it.
    View compositingGroup() const;

    // ---- Text and colours of the content (passed down through the environment)

    View foregroundStyle(const ShapeStyle& style) const;
    View font(const graphics::Font& font) const;
    View fontWeight(graphics::FontWeight weight) const;
    View bold() const { return fontWeight(graphics::FontWeight::bold); }
    // Extra space after each character.
    View tracking(double tracking) const;
    View kerning(double kerning) const { return tracking(kerning); }
    // The most lines a text shows; absent for no limit.
    View lineLimit(std::optional<int> lines) const;
    View minimumScaleFactor(double factor) const;
    View truncationMode(graphics::TruncationMode mode) const;
    View multilineTextAlignment(graphics::TextAlignment alignment) const;
    View environment(std::function<void(Environment&)> change) const;
    // A disabled view and everything in it ignores taps.
    View disabled(bool disabled = true) const;

    // ---- Identity, animation

    View id(ViewID id) const;
    // How the view enters and leaves when it is inserted or removed inside an animation.
    View transition(const Transition& transition) const;
    // Animates the changes in this view with `animation` whenever `value` changes (no
    // animation when absent, which also removes the surrounding transaction's animation).
    template <typename T>
    View animation(std::optional<concurrency::Animation> animation, const T& value) const {
        return animationErased(std::move(animation), detail::AnyValue(value));
    }
    // Changes the transaction under which the content updates, e.g. to remove its animation.
    View transaction(std::function<void(concurrency::Transaction&)> change) const;

    // ---- Input

    View onTapGesture(std::function<void()> action) const;
    // Makes the whole shape over the view's frame take taps, drawn or not.
    View contentShape(const Shape& shape) const;
    // The view takes the keyboard focus when it is tapped (the binding becomes true) and lets
    // go of it when another view takes it or the focus is resigned (false).
    View focused(Binding<bool> isFocused) const;
    // Runs `action` when Escape is pressed while this is the front-most view with such an
    // action in the front layer (before that layer, a sheet or an alert, would close).
    View onExitCommand(std::function<void()> action) const;

    // ---- Lifecycle

    // Runs when the view comes into view (is shown), before it is first drawn there.
    View onAppear(std::function<void()> action) const;
    View onDisappear(std::function<void()> action) const;
    // Runs with the old and the new value after an update in which `value` changed.
    template <typename T>
    View onChange(const T& value,
                  std::type_identity_t<std::function<void(const T& oldValue, const T& newValue)>> action) const {
        return onChangeErased(detail::AnyValue(value), [action = std::move(action)](const detail::AnyValue& oldValue,
                                                                                   const detail::AnyValue& newValue) {
            action(oldValue.get<T>(), newValue.get<T>());
        });
    }
    // Runs `action` on the main actor with every value `publisher` sends while the view exists.
    template <typename T, typename E>
    View onReceive(concurrency::Publisher<T, E> publisher,
                   std::type_identity_t<std::function<void(const T&)>> action) const {
        auto subscribe = [publisher](std::function<void(const std::any&)> deliver) {
            return publisher.sink([deliver = std::move(deliver)](const T& value) { deliver(std::any(value)); });
        };
        return onReceiveErased(std::move(subscribe),
                               [action = std::move(action)](const std::any& value) { action(std::any_cast<const T&>(value)); });
    }
    // Starts `work` on the main actor each time the view appears; cancels it when it disappears.
    View task(TaskWork work, TaskPriority priority = TaskPriority::medium) const;
    // Reports the view's size after layout, the first time and whenever it changes.
    View onSizeChange(std::function<void(Size)> action) const;

    // ---- Presentation

    // Shows `content` in a sheet over the screen while `isPresented` holds; the user closes it
    // by dragging it down (or with Escape), which writes false.
    View sheet(Binding<bool> isPresented, View content) const;
    // Shows `content` over the whole screen while `isPresented` holds.
    View fullScreenCover(Binding<bool> isPresented, View content) const;
    // A system-style alert with a title, a message and buttons; any button closes it.
    View alert(std::string title, Binding<bool> isPresented, std::vector<AlertButton> buttons,
               std::string message = {}) const;

    // ---- Navigation bar (read by the enclosing NavigationStack from its top page)

    View toolbar(std::vector<ToolbarItem> items) const;
    View toolbarBackground(Visibility visibility) const;
    View navigationTitle(std::string title) const;
    View navigationBarTitleDisplayMode(TitleDisplayMode mode) const;
    View navigationBarBackButtonHidden(bool hidden = true) const;

private:
    View animationErased(std::optional<concurrency::Animation> animation, detail::AnyValue value) const;
    View onChangeErased(detail::AnyValue value,
                        std::function<void(const detail::AnyValue&, const detail::AnyValue&)> action) const;
    View onReceiveErased(std::function<concurrency::Cancellable(std::function<void(const std::any&)>)> subscribe,
                         std::function<void(const std::any&)> action) const;

    std::shared_ptr<const detail::Element> element_;
};

// Nothing: takes no space and draws nothing.
class EmptyView : public View {
public:
    EmptyView() = default;
};

}  // namespace ui

#include "ui/detail/component.hpp"
