/*
 * Implements the stack containers and the spacer. A stack measures itself by distributing a
 * proposal among its children, then places them one after another along its axis with spacing,
 * each aligned across. The along/across helpers let one code path serve both vertical and
 * horizontal stacks by swapping width and height. Spacers size themselves from the enclosing
 * stack's axis, which lets distribute hold them at their minimum while the other children take
 * their shares. A ZStack offers each child the whole frame and places it by its alignment.
 */
#include <algorithm>
#include <cmath>

#include "node.hpp"
#include "ui/stacks.hpp"

namespace ui {

namespace detail {
namespace {

// Along is the stack's main direction: height for a vertical stack, width for a horizontal one.
// Across is the other direction.
double along(Axis axis, Size size) { return axis == Axis::vertical ? size.height : size.width; }
double across(Axis axis, Size size) { return axis == Axis::vertical ? size.width : size.height; }
std::optional<double> along(Axis axis, const ProposedSize& proposal) {
    return axis == Axis::vertical ? proposal.height : proposal.width;
}
std::optional<double> across(Axis axis, const ProposedSize& proposal) {
    return axis == Axis::vertical ? proposal.width : proposal.height;
}
// Builds a proposal from axis-relative lengths. A vertical stack with along 50 and across 200
// gives width 200 and height 50.
ProposedSize proposing(Axis axis, std::optional<double> alongLength, std::optional<double> acrossLength) {
    return axis == Axis::vertical ? ProposedSize{acrossLength, alongLength} : ProposedSize{alongLength, acrossLength};
}
Size sized(Axis axis, double alongLength, double acrossLength) {
    return axis == Axis::vertical ? Size{acrossLength, alongLength} : Size{alongLength, acrossLength};
}

class StackElement final : public Element {
public:
    StackElement(Axis axis, HorizontalAlignment horizontal, VerticalAlignment vertical, std::optional<double> spacing,
                 std::vector<View> children)
        : axis(axis), horizontal(horizontal), vertical(vertical), spacing(spacing), children(std::move(children)) {}
    std::unique_ptr<Behavior> makeBehavior() const override;

    Axis axis;
    HorizontalAlignment horizontal;  // where a vertical stack places its children across
    VerticalAlignment vertical;      // where a horizontal stack places its children across
    std::optional<double> spacing;
    std::vector<View> children;
};

bool isSpacer(const Node& node);

// Lays children out along an axis, sharing what is offered among them from the least flexible
// to the most flexible. Spacers give way: while the other children take their shares, each
// spacer keeps only its minimum length; the spacers then share what is left.
class StackBehavior final : public Behavior {
public:
    explicit StackBehavior(Axis axis) : axis_(axis) {}

    void update(Node& node) override { node.reconcileChildren(node.elementAs<StackElement>().children); }
    std::optional<Axis> stackAxis() const override { return axis_; }

    Size sizeThatFits(Node& node, ProposedSize proposal) override {
        const auto children = node.layoutChildren();
        if (children.empty()) return {};
        const auto sizes = distribute(node, children, proposal);
        // Spacing goes only between children: three children with spacing 8 add 16. The children
        // are known to be non-empty here.
        double total = spacingOf(node) * static_cast<double>(children.size() - 1);
        double thickness = 0;
        for (const Size& size : sizes) {
            total += along(axis_, size);
            // The stack is as thick across as its thickest child.
            thickness = std::max(thickness, across(axis_, size));
        }
        return sized(axis_, total, thickness);
    }

    void placeChildren(Node& node, const LayoutContext& context) override {
        const auto children = node.layoutChildren();
        if (children.empty()) return;
        const Rect& frame = node.frame();
        // Distributes again with the frame as an exact proposal, so the children get the sizes
        // measured for that frame.
        const auto sizes = distribute(node, children, ProposedSize::exactly(frame.size));
        const auto& element = node.elementAs<StackElement>();
        const double spacing = spacingOf(node);
        double position = axis_ == Axis::vertical ? frame.minY() : frame.minX();
        for (std::size_t index = 0; index < children.size(); ++index) {
            const Size size = sizes[index];
            Point origin;
            if (axis_ == Axis::vertical) {
                const Alignment alignment{element.horizontal, VerticalAlignment::top};
                // Only the across coordinate comes from the alignment. The along coordinate is the
                // running position, which starts at the frame's leading or top edge.
                origin = {alignment.place(size, frame).x, position};
            } else {
                const Alignment alignment{HorizontalAlignment::leading, element.vertical};
                origin = {position, alignment.place(size, frame).y};
            }
            children[index]->place(Rect(origin, size), context);
            // Advances past this child and one gap.
            position += along(axis_, size) + spacing;
        }
    }

    std::string kindName() const override { return axis_ == Axis::vertical ? "VStack" : "HStack"; }

private:
    double spacingOf(const Node& node) const {
        return node.elementAs<StackElement>().spacing.value_or(defaultSpacing);
    }

    // The size of each child for a proposal to the whole stack.
    std::vector<Size> distribute(Node& node, const std::vector<Node*>& children, const ProposedSize& proposal) const {
        std::vector<Size> sizes(children.size());
        const auto acrossLength = across(axis_, proposal);
        const auto alongLength = along(axis_, proposal);
        // With no along length, or an unbounded one, there is nothing to share. Each child is
        // asked with the same proposal and takes what it wants.
        if (!alongLength || std::isinf(*alongLength)) {
            for (std::size_t index = 0; index < children.size(); ++index) {
                sizes[index] = children[index]->sizeThatFits(proposing(axis_, alongLength, acrossLength));
            }
            return sizes;
        }
        std::vector<double> flexibility(children.size());
        for (std::size_t index = 0; index < children.size(); ++index) {
            const double least = along(axis_, children[index]->sizeThatFits(proposing(axis_, 0.0, acrossLength)));
            const double most = along(axis_, children[index]->sizeThatFits(proposing(axis_, infinity, acrossLength)));
            // Flexibility is how far a child's length moves between a zero and an unbounded
            // proposal. A fixed text gives 0, while a child that fills what it is offered gives a
            // large value.
            flexibility[index] = most - least;
        }
        std::vector<std::size_t> others;
        std::vector<std::size_t> spacers;
        double spacersMinimum = 0;
        for (std::size_t index = 0; index < children.size(); ++index) {
            if (isSpacer(*children[index])) {
                spacers.push_back(index);
                // Proposed 0 along, a spacer reports its minimum, because its length is the larger
                // of its minimum and the proposal.
                spacersMinimum += along(axis_, children[index]->sizeThatFits(proposing(axis_, 0.0, acrossLength)));
            } else {
                others.push_back(index);
            }
        }
        // The sort is stable, so children of equal flexibility keep their order.
        std::stable_sort(others.begin(), others.end(),
                         [&](std::size_t a, std::size_t b) { return flexibility[a] < flexibility[b]; });
        // Starts from the along length minus the gaps and the spacers' minimums. For 100 along,
        // spacing 8 and three children (one a spacer with minimum 8), this is 100 - 16 - 8 = 76.
        double remaining = *alongLength - spacingOf(node) * static_cast<double>(children.size() - 1) - spacersMinimum;
        auto share = [&](const std::vector<std::size_t>& group) {
            std::size_t left = group.size();
            for (std::size_t index : group) {
                // Each child is offered an equal part of what remains among the children left, and
                // what it takes is subtracted, so a child that takes less leaves more for the
                // later, more flexible ones. Continuing the example: a fixed child offered 76 / 2
                // = 38 takes 20, leaving 56 for the next. A negative remainder is offered as 0.
                const double length = std::max(0.0, remaining / static_cast<double>(left));
                sizes[index] = children[index]->sizeThatFits(proposing(axis_, length, acrossLength));
                remaining -= along(axis_, sizes[index]);
                --left;
            }
        };
        share(others);
        // The spacers' reserved minimum returns to the pool, so the spacers share whatever the
        // others left. If the second child took all 56, the spacer is offered 0 + 8 = 8.
        remaining += spacersMinimum;
        share(spacers);
        return sizes;
    }

    Axis axis_;
};

std::unique_ptr<Behavior> StackElement::makeBehavior() const { return std::make_unique<StackBehavior>(axis); }

class ZStackElement final : public Element {
public:
    ZStackElement(Alignment alignment, std::vector<View> children)
        : alignment(alignment), children(std::move(children)) {}
    std::unique_ptr<Behavior> makeBehavior() const override;
    Alignment alignment;
    std::vector<View> children;
};

class ZStackBehavior final : public Behavior {
public:
    void update(Node& node) override { node.reconcileChildren(node.elementAs<ZStackElement>().children); }

    void placeChildren(Node& node, const LayoutContext& context) override {
        const Rect& frame = node.frame();
        const Alignment alignment = node.elementAs<ZStackElement>().alignment;
        for (Node* child : node.layoutChildren()) {
            // Every child is offered the whole frame and placed by the same alignment, so children
            // may overlap.
            const Size size = child->sizeThatFits(ProposedSize::exactly(frame.size));
            child->place(Rect(alignment.place(size, frame), size), context);
        }
    }
    std::string kindName() const override { return "ZStack"; }
};

std::unique_ptr<Behavior> ZStackElement::makeBehavior() const { return std::make_unique<ZStackBehavior>(); }

class SpacerElement final : public Element {
public:
    explicit SpacerElement(std::optional<double> minLength) : minLength(minLength) {}
    std::unique_ptr<Behavior> makeBehavior() const override;
    std::optional<double> minLength;
};

class SpacerBehavior final : public Behavior {
public:
    void update(Node& node) override { node.reconcileChildren({}); }

    Size sizeThatFits(Node& node, ProposedSize proposal) override {
        const double minimum = node.elementAs<SpacerElement>().minLength.value_or(defaultSpacing);
        const auto axis = node.enclosingStackAxis();
        // Outside a stack, a spacer takes the proposal and uses its minimum in any dimension left
        // unspecified.
        if (!axis) return proposal.replacingUnspecified({minimum, minimum});
        // Inside a stack, a spacer grows along the axis to the proposal but never below its
        // minimum, and takes no length across.
        const double length = std::max(minimum, along(*axis, proposal).value_or(minimum));
        return sized(*axis, length, 0);
    }
    std::string kindName() const override { return "Spacer"; }
};

std::unique_ptr<Behavior> SpacerElement::makeBehavior() const { return std::make_unique<SpacerBehavior>(); }

// A node counts as a spacer by the type of its behaviour, whatever view produced it.
bool isSpacer(const Node& node) { return dynamic_cast<const SpacerBehavior*>(&node.behavior()) != nullptr; }

}  // namespace
}  // namespace detail

View VStack(std::vector<View> children) { return VStack(VStackOptions{}, std::move(children)); }

View VStack(VStackOptions options, std::vector<View> children) {
    // A vertical stack places its children across by options.alignment only; the vertical
    // alignment passed here is not read when placing.
    return View(std::make_shared<detail::StackElement>(Axis::vertical, options.alignment, VerticalAlignment::center,
                                                        options.spacing, std::move(children)));
}

View HStack(std::vector<View> children) { return HStack(HStackOptions{}, std::move(children)); }

View HStack(HStackOptions options, std::vector<View> children) {
    // A horizontal stack places its children across by options.alignment only; the horizontal
    // alignment passed here is not read when placing.
    return View(std::make_shared<detail::StackElement>(Axis::horizontal, HorizontalAlignment::center,
                                                        options.alignment, options.spacing, std::move(children)));
}

View ZStack(std::vector<View> children) { return ZStack(Alignment::center, std::move(children)); }

View ZStack(Alignment alignment, std::vector<View> children) {
    return View(std::make_shared<detail::ZStackElement>(alignment, std::move(children)));
}

View Spacer(std::optional<double> minLength) { return View(std::make_shared<detail::SpacerElement>(minLength)); }

}  // namespace ui
