/*
 * Implements overlay and background as one element holding the content, the decoration, an
 * alignment and whether the decoration goes behind. Children are reconciled in drawing order, with
 * the decoration first when it is behind. part() finds each child by its position among the
 * children not being removed. Only the content is measured for the node's size. Both children are
 * placed in the node's frame, each proposed exactly the frame's size. The content is centered in
 * the frame and the decoration is aligned by the element's alignment.
 */
#include "modifier.hpp"
#include "ui/shapes.hpp"

namespace ui {

namespace detail {
namespace {

// A view laid over or behind the content, sized like the content and aligned on it.
class DecorationElement final : public Element {
public:
    DecorationElement(View content, View decoration, Alignment alignment, bool behind)
        : content(std::move(content)), decoration(std::move(decoration)), alignment(alignment), behind(behind) {}
    std::unique_ptr<Behavior> makeBehavior() const override;
    View content;
    View decoration;
    Alignment alignment;
    bool behind;
};

class DecorationBehavior final : public Behavior {
public:
    void update(Node& node) override {
        const auto& element = node.elementAs<DecorationElement>();
        if (element.behind) {
            node.reconcileChildren({element.decoration, element.content});
        } else {
            node.reconcileChildren({element.content, element.decoration});
        }
    }
    bool isModifier() const override { return true; }

    Size sizeThatFits(Node& node, ProposedSize proposal) override {
        Node* content = part(node, false);
        // The decoration never affects the size: an overlay larger than its content still gets
        // only the content's size.
        return content ? content->sizeThatFits(proposal) : Size{};
    }
    void placeChildren(Node& node, const LayoutContext& context) override {
        const Rect& frame = node.frame();
        if (Node* content = part(node, false)) {
            // The content is offered the node's own frame; if it answers smaller, it is centered
            // within it.
            const Size size = content->sizeThatFits(ProposedSize::exactly(frame.size));
            content->place(Rect(Alignment::center.place(size, frame), size), context);
        }
        if (Node* decoration = part(node, true)) {
            const Size size = decoration->sizeThatFits(ProposedSize::exactly(frame.size));
            decoration->place(Rect(node.elementAs<DecorationElement>().alignment.place(size, frame), size), context);
        }
    }
    std::string kindName() const override {
        return "decoration";
    }

private:
    // The content or the decoration child.
    static Node* part(const Node& node, bool decoration) {
        const bool behind = node.elementAs<DecorationElement>().behind;
        // The content is index 0 for an overlay and 1 for a background, and the decoration the
        // reverse, matching the order update reconciles them in.
        const std::size_t wanted = (decoration == behind) ? 0 : 1;
        std::size_t seen = 0;
        for (const auto& child : node.children()) {
            // Children on their way out are skipped, so an outgoing view that is still animating
            // does not shift which child counts as content or decoration.
            if (child->isRemoving()) continue;
            if (seen++ == wanted) return child.get();
        }
        return nullptr;
    }
};

std::unique_ptr<Behavior> DecorationElement::makeBehavior() const { return std::make_unique<DecorationBehavior>(); }

}  // namespace
}  // namespace detail

View View::overlay(View content, Alignment alignment) const {
    return View(std::make_shared<detail::DecorationElement>(*this, std::move(content), alignment, false));
}

View View::background(View content, Alignment alignment) const {
    return View(std::make_shared<detail::DecorationElement>(*this, std::move(content), alignment, true));
}

View View::background(const ShapeStyle& style, Edges ignoresSafeAreaEdges) const {
    // The style fills a Rectangle placed behind the content, and the Rectangle ignores the given
    // safe-area edges.
    return background(Rectangle().fill(style).ignoresSafeArea(ignoresSafeAreaEdges));
}

}  // namespace ui
