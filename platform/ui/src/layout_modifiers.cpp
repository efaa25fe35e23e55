/*
 * Implements the layout modifiers: fixed and flexible frames, padding, aspect ratio, safe-area
 * extension and fixed size. Each View method wraps the view through detail::modify in an element
 * that stores the modifier's parameters, and that element's makeBehavior creates the matching
 * behavior. Behaviors keep no parameters of their own and read them back through node.elementAs on
 * every call. sizeThatFits measures the content through node.overlaidSize with an adjusted
 * proposal. placeChildren then positions every layout child inside a rectangle derived from the
 * node's frame, using placeAligned.
 */
#include <algorithm>
#include <cmath>

#include "modifier.hpp"

namespace ui {

namespace detail {
namespace {

// Lays the content out in a frame of the modifier's own size, aligned.
void placeAligned(Node& node, const Rect& frame, Alignment alignment, const LayoutContext& context) {
    // Each child is proposed exactly the frame's size, then placed wherever the alignment puts the
    // size it reports. A child that chooses a smaller size is aligned inside the frame rather than
    // stretched.
    for (Node* child : node.layoutChildren()) {
        const Size size = child->sizeThatFits(ProposedSize::exactly(frame.size));
        child->place(Rect(alignment.place(size, frame), size), context);
    }
}

// ---- frame(width:height:alignment:)

class FixedFrameElement final : public ModifierElement {
public:
    // A missing width or height leaves that dimension to the content and the parent's proposal.
    FixedFrameElement(View content, std::optional<double> width, std::optional<double> height, Alignment alignment)
        : ModifierElement(std::move(content)), width(width), height(height), alignment(alignment) {}
    std::unique_ptr<Behavior> makeBehavior() const override;
    std::optional<double> width, height;
    Alignment alignment;
};

class FixedFrameBehavior final : public ModifierBehavior {
public:
    Size sizeThatFits(Node& node, ProposedSize proposal) override {
        const auto& element = node.elementAs<FixedFrameElement>();
        // Negative fixed lengths are clamped to 0. A dimension without a fixed length passes the
        // parent's proposal through unchanged.
        const auto width = element.width ? std::optional(std::max(0.0, *element.width)) : proposal.width;
        const auto height = element.height ? std::optional(std::max(0.0, *element.height)) : proposal.height;
        // When both lengths are fixed, the content is never measured for sizing.
        if (element.width && element.height) return {*width, *height};
        // Example: width 100, no height, proposal (300, 200). The content is proposed (100, 200),
        // and the result is (100, content height).
        const Size content = node.overlaidSize({width, height});
        return {element.width ? *width : content.width, element.height ? *height : content.height};
    }
    void placeChildren(Node& node, const LayoutContext& context) override {
        placeAligned(node, node.frame(), node.elementAs<FixedFrameElement>().alignment, context);
    }
    std::string kindName() const override { return "frame"; }
};

std::unique_ptr<Behavior> FixedFrameElement::makeBehavior() const { return std::make_unique<FixedFrameBehavior>(); }

// ---- frame(minWidth:maxWidth:minHeight:maxHeight:alignment:)

class FlexibleFrameElement final : public ModifierElement {
public:
    FlexibleFrameElement(View content, FlexibleFrame frame) : ModifierElement(std::move(content)), frame(frame) {}
    std::unique_ptr<Behavior> makeBehavior() const override;
    FlexibleFrame frame;
};

// Narrows a proposed length into the bounds. The maximum is applied first and the minimum last, so
// the minimum wins when the bounds cross: proposed 50, min 80, max 60 gives 80. An unspecified
// proposal stays unspecified.
std::optional<double> clampProposal(std::optional<double> proposed, std::optional<double> minimum,
                                    std::optional<double> maximum) {
    if (!proposed) return proposed;
    double value = *proposed;
    if (maximum) value = std::min(value, *maximum);
    if (minimum) value = std::max(value, *minimum);
    return value;
}

// Chooses the frame's own length from the content's length and the parent's offer; with no bounds
// the content's length is kept. Example: content 40, offer 300, max 200 gives min(200, max(40,
// 300)) = 200, so a maximum lets the frame grow toward the offer. Content 40, offer 10, min 30
// gives max(30, min(40, 10)) = 30.
double resolve(double content, std::optional<double> proposed, std::optional<double> minimum,
               std::optional<double> maximum) {
    if (!minimum && !maximum) return content;
    // An unspecified offer counts as the content's own length, so only the bounds can move the
    // result.
    const double offered = proposed.value_or(content);
    double result = content;
    if (minimum) result = std::max(*minimum, std::min(result, offered));
    if (maximum) result = std::min(*maximum, std::max(result, offered));
    return result;
}

class FlexibleFrameBehavior final : public ModifierBehavior {
public:
    Size sizeThatFits(Node& node, ProposedSize proposal) override {
        const auto& frame = node.elementAs<FlexibleFrameElement>().frame;
        // The content sees the parent's proposal narrowed to the bounds, but the frame's own size
        // is resolved against the unnarrowed proposal.
        const ProposedSize inner{clampProposal(proposal.width, frame.minWidth, frame.maxWidth),
                                 clampProposal(proposal.height, frame.minHeight, frame.maxHeight)};
        const Size content = node.overlaidSize(inner);
        return {resolve(content.width, proposal.width, frame.minWidth, frame.maxWidth),
                resolve(content.height, proposal.height, frame.minHeight, frame.maxHeight)};
    }
    void placeChildren(Node& node, const LayoutContext& context) override {
        placeAligned(node, node.frame(), node.elementAs<FlexibleFrameElement>().frame.alignment, context);
    }
    std::string kindName() const override { return "frame"; }
};

std::unique_ptr<Behavior> FlexibleFrameElement::makeBehavior() const {
    return std::make_unique<FlexibleFrameBehavior>();
}

// ---- padding

class PaddingElement final : public ModifierElement {
public:
    PaddingElement(View content, EdgeInsets insets) : ModifierElement(std::move(content)), insets(insets) {}
    std::unique_ptr<Behavior> makeBehavior() const override;
    EdgeInsets insets;
};

// Removes the insets from a proposed length without going below 0. An unspecified length stays
// unspecified.
std::optional<double> shrink(std::optional<double> length, double by) {
    if (!length) return length;
    return std::max(0.0, *length - by);
}

class PaddingBehavior final : public ModifierBehavior {
public:
    Size sizeThatFits(Node& node, ProposedSize proposal) override {
        const auto& insets = node.elementAs<PaddingElement>().insets;
        const double horizontal = insets.leading + insets.trailing;
        const double vertical = insets.top + insets.bottom;
        // Example: insets of 10 on every edge and proposal (100, 50). The content is offered (80,
        // 30); if it answers (60, 20), the padding reports (80, 40).
        const Size content = node.overlaidSize({shrink(proposal.width, horizontal), shrink(proposal.height, vertical)});
        return {content.width + horizontal, content.height + vertical};
    }
    void placeChildren(Node& node, const LayoutContext& context) override {
        const Rect inner = node.frame().inset(node.elementAs<PaddingElement>().insets);
        // When the insets exceed the frame, the inner width or height would be negative, so it is
        // clamped to 0 before the content is placed there.
        placeAligned(node, Rect(inner.origin, {std::max(0.0, inner.width()), std::max(0.0, inner.height())}),
                     Alignment::center, context);
    }
    std::string kindName() const override { return "padding"; }
};

std::unique_ptr<Behavior> PaddingElement::makeBehavior() const { return std::make_unique<PaddingBehavior>(); }

// ---- aspectRatio

class AspectRatioElement final : public ModifierElement {
public:
    AspectRatioElement(View content, std::optional<double> ratio, ContentMode mode)
        : ModifierElement(std::move(content)), ratio(ratio), mode(mode) {}
    std::unique_ptr<Behavior> makeBehavior() const override;
    std::optional<double> ratio;
    ContentMode mode;
};

class AspectRatioBehavior final : public ModifierBehavior {
public:
    Size sizeThatFits(Node& node, ProposedSize proposal) override {
        // The modifier reports whatever size the content picks when proposed exactly the target
        // size. The target itself is not returned.
        return node.overlaidSize(ProposedSize::exactly(target(node, proposal)));
    }
    void placeChildren(Node& node, const LayoutContext& context) override {
        placeAligned(node, node.frame(), Alignment::center, context);
    }
    std::string kindName() const override { return "aspectRatio"; }

private:
    // The size of the given ratio that fits in or fills the proposal.
    Size target(Node& node, const ProposedSize& proposal) {
        const auto& element = node.elementAs<AspectRatioElement>();
        // Without an explicit ratio, the ratio comes from the content's ideal size. A zero ideal
        // height falls back to 1.
        double ratio = element.ratio.value_or(0);
        if (!element.ratio) {
            const Size ideal = node.overlaidSize(ProposedSize::unspecified());
            ratio = ideal.height > 0 ? ideal.width / ideal.height : 1;
        }
        // A ratio that is zero, negative, NaN or infinite becomes 1, so the divisions below stay
        // finite.
        if (!(ratio > 0) || !std::isfinite(ratio)) ratio = 1;
        const bool fit = element.mode == ContentMode::fit;
        const auto usable = [](std::optional<double> length) { return length && std::isfinite(*length); };
        if (usable(proposal.width) && usable(proposal.height)) {
            const double width = *proposal.width, height = *proposal.height;
            // Example: ratio 2 and proposal (300, 100). Here width / ratio is 150. For fit, 150 <=
            // 100 fails, so the height decides and the target is (200, 100). For fill, 150 >= 100
            // holds, so the target is (300, 150).
            const bool widthDecides = fit ? width / ratio <= height : width / ratio >= height;
            return widthDecides ? Size{width, width / ratio} : Size{height * ratio, height};
        }
        // With only one usable axis, that axis is kept and the other is derived from the ratio.
        if (usable(proposal.width)) return {*proposal.width, *proposal.width / ratio};
        if (usable(proposal.height)) return {*proposal.height * ratio, *proposal.height};
        const Size ideal = node.overlaidSize(ProposedSize::unspecified());
        // With no usable proposal, the width comes from the content's ideal width, else from its
        // ideal height times the ratio, else 10.
        const double width = ideal.width > 0 ? ideal.width : (ideal.height > 0 ? ideal.height * ratio : 10);
        return {width, width / ratio};
    }
};

std::unique_ptr<Behavior> AspectRatioElement::makeBehavior() const { return std::make_unique<AspectRatioBehavior>(); }

// ---- ignoresSafeArea

class IgnoresSafeAreaElement final : public ModifierElement {
public:
    IgnoresSafeAreaElement(View content, Edges edges) : ModifierElement(std::move(content)), edges(edges) {}
    std::unique_ptr<Behavior> makeBehavior() const override;
    Edges edges;
};

class IgnoresSafeAreaBehavior final : public ModifierBehavior {
public:
    // Only placement changes. For each chosen edge whose frame edge reaches the safe rect's edge,
    // give or take 0.5, that edge moves out to the outer rect; edges short of the safe area stay
    // where they are.
    void placeChildren(Node& node, const LayoutContext& context) override {
        const Edges edges = node.elementAs<IgnoresSafeAreaElement>().edges;
        const Rect& frame = node.frame();
        const Rect& safe = context.safeRect;
        const Rect& outer = context.outerRect;
        constexpr double tolerance = 0.5;
        double top = frame.minY(), bottom = frame.maxY(), left = frame.minX(), right = frame.maxX();
        // Example: safe top 44, outer top 0, frame top 44.3 gives a top of 0. A frame top of 60 is
        // left unchanged. The min/max keeps an edge that already lies beyond the outer rect.
        if (edges.contains(Edge::top) && top <= safe.minY() + tolerance) top = std::min(top, outer.minY());
        if (edges.contains(Edge::bottom) && bottom >= safe.maxY() - tolerance) bottom = std::max(bottom, outer.maxY());
        if (edges.contains(Edge::leading) && left <= safe.minX() + tolerance) left = std::min(left, outer.minX());
        if (edges.contains(Edge::trailing) && right >= safe.maxX() - tolerance) right = std::max(right, outer.maxX());
        placeAligned(node, Rect(left, top, right - left, bottom - top), Alignment::center, context);
    }
    std::string kindName() const override { return "ignoresSafeArea"; }
};

std::unique_ptr<Behavior> IgnoresSafeAreaElement::makeBehavior() const {
    return std::make_unique<IgnoresSafeAreaBehavior>();
}

// ---- fixedSize

class FixedSizeElement final : public ModifierElement {
public:
    FixedSizeElement(View content, bool horizontal, bool vertical)
        : ModifierElement(std::move(content)), horizontal(horizontal), vertical(vertical) {}
    std::unique_ptr<Behavior> makeBehavior() const override;
    bool horizontal, vertical;
};

class FixedSizeBehavior final : public ModifierBehavior {
public:
    Size sizeThatFits(Node& node, ProposedSize proposal) override {
        const auto& element = node.elementAs<FixedSizeElement>();
        // Clearing an axis of the proposal makes the content report its ideal length on that axis,
        // whatever the parent offered.
        if (element.horizontal) proposal.width.reset();
        if (element.vertical) proposal.height.reset();
        return node.overlaidSize(proposal);
    }
    void placeChildren(Node& node, const LayoutContext& context) override {
        placeAligned(node, node.frame(), Alignment::center, context);
    }
    std::string kindName() const override { return "fixedSize"; }
};

std::unique_ptr<Behavior> FixedSizeElement::makeBehavior() const { return std::make_unique<FixedSizeBehavior>(); }

}  // namespace
}  // namespace detail

View View::frame(std::optional<double> width, std::optional<double> height, Alignment alignment) const {
    return detail::modify<detail::FixedFrameElement>(*this, width, height, alignment);
}

View View::frame(const FlexibleFrame& frame) const { return detail::modify<detail::FlexibleFrameElement>(*this, frame); }

View View::padding(double length) const { return padding(EdgeInsets::all(length)); }

// Only the selected edges get the length. The other edges keep the values EdgeInsets
// default-constructs them with.
View View::padding(Edges edges, double length) const {
    EdgeInsets insets;
    if (edges.contains(Edge::top)) insets.top = length;
    if (edges.contains(Edge::leading)) insets.leading = length;
    if (edges.contains(Edge::bottom)) insets.bottom = length;
    if (edges.contains(Edge::trailing)) insets.trailing = length;
    return padding(insets);
}

View View::padding(const EdgeInsets& insets) const { return detail::modify<detail::PaddingElement>(*this, insets); }

View View::aspectRatio(std::optional<double> ratio, ContentMode mode) const {
    return detail::modify<detail::AspectRatioElement>(*this, ratio, mode);
}

View View::ignoresSafeArea(Edges edges) const { return detail::modify<detail::IgnoresSafeAreaElement>(*this, edges); }

View View::fixedSize(bool horizontal, bool vertical) const {
    return detail::modify<detail::FixedSizeElement>(*this, horizontal, vertical);
}

}  // namespace ui
