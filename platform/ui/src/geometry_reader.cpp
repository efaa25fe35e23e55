/*
 * Implements GeometryReader, a view whose content is built from the space it is given. Its
 * behaviour accepts any proposed size. During placeChildren it builds a GeometryProxy from its
 * frame size, safe-area insets and frame, calls the content function with it and reconciles the
 * result as its children. It then places each child at the frame's origin, proposing the full
 * frame size. Updates only mark the content stale, so rebuilding waits for the next layout.
 */
#include "node.hpp"
#include "ui/geometry_reader.hpp"
#include "ui/screen.hpp"

namespace ui {

namespace detail {
namespace {

class GeometryReaderElement final : public Element {
public:
    explicit GeometryReaderElement(std::function<View(const GeometryProxy&)> content) : content(std::move(content)) {}
    std::unique_ptr<Behavior> makeBehavior() const override;
    std::function<View(const GeometryProxy&)> content;
};

bool sameProxy(const GeometryProxy& a, const GeometryProxy& b) {
    return a.size == b.size && a.safeAreaInsets == b.safeAreaInsets && a.frame == b.frame;
}

// Builds its content once it knows its space, during layout, and again when the space or the
// reader changes.
class GeometryReaderBehavior final : public Behavior {
public:
    void update(Node&) override { stale_ = true; }

    // Takes whatever is proposed, using 10 by 10 for any unspecified dimension.
    Size sizeThatFits(Node&, ProposedSize proposal) override { return proposal.replacingUnspecified({10, 10}); }

    void placeChildren(Node& node, const LayoutContext& context) override {
        const Rect& frame = node.frame();
        const GeometryProxy proxy{frame.size, node.safeAreaInsets(), frame};
        // Rebuilds after an update, on the first layout, or when the size, insets or frame
        // changed; otherwise the existing children are kept.
        if (stale_ || !built_ || !sameProxy(*built_, proxy)) build(node, proxy);
        for (Node* child : node.layoutChildren()) {
            const Size size = child->sizeThatFits(ProposedSize::exactly(frame.size));
            child->place(Rect(frame.origin, size), context);
        }
    }

    std::string kindName() const override { return "GeometryReader"; }

private:
    void build(Node& node, const GeometryProxy& proxy) {
        const auto& element = node.elementAs<GeometryReaderElement>();
        View content;
        evaluateAs(node, [&] { content = element.content(proxy); });
        // Uses the node's own update transaction if it was updated in the current pass, and the
        // pass's transaction otherwise; the rebuilt children are reconciled under that
        // transaction.
        const bool updatedNow = node.updatePass() == node.screen().currentPass();
        const auto transaction = updatedNow ? node.updateTransaction() : node.screen().passTransaction();
        concurrency::withTransaction(transaction, [&] {
            withOrigin(node.origin(), [&] { node.reconcileChildren({content}); });
        });
        // Remembers the proxy the children were built for, which the next layout compares against.
        built_ = proxy;
        stale_ = false;
    }

    std::optional<GeometryProxy> built_;
    bool stale_ = true;
};

std::unique_ptr<Behavior> GeometryReaderElement::makeBehavior() const {
    return std::make_unique<GeometryReaderBehavior>();
}

}  // namespace
}  // namespace detail

View GeometryReader(std::function<View(const GeometryProxy&)> content) {
    return View(std::make_shared<detail::GeometryReaderElement>(std::move(content)));
}

}  // namespace ui
