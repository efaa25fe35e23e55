/*
 * Implements a paged tab view. Pages are laid out side by side, one frame width apart, and a
 * content transform slides them so the selected page shows. An animated position tracks the
 * selected index, and a horizontal drag adds an offset on top. When the drag ends, the offset
 * folds into the position, which then animates to the new selection written through the binding.
 * Drawing, snapshotting and hit testing all use the same clip and content transform, and only the
 * selected page and a neighbour in motion are drawn.
 */
#include <algorithm>
#include <cmath>

#include "input.hpp"
#include "node.hpp"
#include "ui/tab_view.hpp"

namespace ui {

namespace detail {
namespace {

// A swipe further than this share of the width moves to the next page.
constexpr double pageTurnFraction = 0.25;
// Past the first or the last page a swipe moves the pages this much less than the finger.
constexpr double edgeResistance = 3;

class TabViewElement final : public Element {
public:
    TabViewElement(Binding<int> selection, std::vector<View> pages, TabViewOptions options)
        : selection(std::move(selection)), pages(std::move(pages)), options(options) {}
    std::unique_ptr<Behavior> makeBehavior() const override;
    Binding<int> selection;
    std::vector<View> pages;
    TabViewOptions options;
};

class TabViewBehavior final : public Behavior, public DragHandler {
public:
    void update(Node& node) override {
        const auto& element = node.elementAs<TabViewElement>();
        const int count = static_cast<int>(element.pages.size());
        // Out-of-range binding values are clamped: 5 with three pages shows page 2, and no pages
        // gives 0.
        selected_ = count > 0 ? std::clamp(element.selection.get(), 0, count - 1) : 0;
        if (!initialized_) {
            // The first update jumps straight to the page, so the view opens on it without
            // sliding.
            position_.jump(selected_);
            initialized_ = true;
        } else {
            // Later selection changes animate only once the node has been laid out, using the
            // animation currently in effect.
            position_.set(selected_, node.hasBeenLaidOut() ? currentAnimation() : std::nullopt, node.screen().now());
        }
        node.reconcileChildren(element.pages);
    }

    // Unspecified dimensions default to 10 points. The pager otherwise takes whatever it is
    // offered.
    Size sizeThatFits(Node&, ProposedSize proposal) override { return proposal.replacingUnspecified({10, 10}); }

    void placeChildren(Node& node, const LayoutContext& context) override {
        const Rect& frame = node.frame();
        width_ = frame.width();
        // Each page is laid out in the safe part of the pager, as a page shown on its own would
        // be; what in it ignores the safe area reaches under the insets.
        const Rect& safe = context.safeRect;
        const double top = std::max(frame.minY(), safe.minY());
        // The page rect is the frame cut to the safe rect. The max calls keep the width and height
        // non-negative when the two do not overlap.
        const double bottom = std::max(top, std::min(frame.maxY(), safe.maxY()));
        const double left = std::max(frame.minX(), safe.minX());
        const double right = std::max(left, std::min(frame.maxX(), safe.maxX()));
        const Rect page(left, top, right - left, bottom - top);
        int index = 0;
        for (const auto& child : node.children()) {
            if (child->isRemoving()) continue;
            // The page at index i is shifted right by i frame widths, so a content translation of
            // -i times the width brings it into view.
            const Rect slot = page.offsetBy(index * frame.width(), 0);
            const Size size = child->sizeThatFits(ProposedSize::exactly(page.size));
            child->place(Rect(Alignment::center.place(size, slot), size), context);
            ++index;
        }
    }

    void draw(Node& node, DrawContext& context) override {
        graphics::CanvasStateSaver saver(context.canvas);
        context.canvas.clip(node.presentedFrame(context.now));
        // The clip and then the content shift match snapshot below, so snapshots mirror what is
        // drawn.
        context.canvas.concatenate(*contentTransform(node, context.now));
        for (Node* page : shownPages(node, context.now)) page->draw(context);
    }
    void snapshot(Node& node, Snapshot& snapshot) override {
        Snapshot::Saver saver(snapshot);
        // The clip comes first, so pages slid outside the pager's frame are cut away.
        snapshot.clip(node.presentedFrame(snapshot.now()), 0);
        snapshot.concatenate(*contentTransform(node, snapshot.now()));
        for (Node* page : shownPages(node, snapshot.now())) page->snapshot(snapshot);
    }

    Node* hitTest(Node& node, Point point, concurrency::TimePoint now) override {
        if (!node.presentedFrame(now).contains(point)) return nullptr;
        // The point is moved into content space through the inverse translation before the pages
        // are tested, so a tap hits the page under it wherever the pages have slid.
        return Behavior::hitTest(node, contentTransform(node, now)->inverted()->apply(point), now);
    }

    std::optional<AffineTransform> contentTransform(const Node&, concurrency::TimePoint now) const override {
        // For position 2, width 300 and drag -50, the translation is -650: page 2 is moved 50
        // points left.
        return AffineTransform::translation(-position_.value(now) * width_ + drag_, 0);
    }

    bool showsChild(const Node& node, const Node& child) const override {
        int index = 0;
        for (const auto& page : node.children()) {
            if (page->isRemoving()) continue;
            // Only the selected page counts as shown, even while a neighbour slides into view.
            if (page.get() == &child) return index == selected_;
            ++index;
        }
        return false;
    }

    bool takesDrag(const Node& node, Point translation) const override {
        const auto& element = node.elementAs<TabViewElement>();
        // Only mostly horizontal drags are taken, and only when swiping is enabled and there is
        // more than one page.
        return element.options.swipes && std::abs(translation.x) > std::abs(translation.y) && element.pages.size() > 1;
    }
    void dragChanged(Node& node, Point translation) override {
        const int count = static_cast<int>(node.elementAs<TabViewElement>().pages.size());
        const bool pastEnd = (selected_ == 0 && translation.x > 0) || (selected_ == count - 1 && translation.x < 0);
        // Dragging past the first or last page moves the pages a third as far: a 90-point pull
        // moves them 30.
        drag_ = pastEnd ? translation.x / edgeResistance : translation.x;
        node.screen().setNeedsDisplay();
    }
    void dragEnded(Node& node, Point translation) override {
        const auto& element = node.elementAs<TabViewElement>();
        const int count = static_cast<int>(element.pages.size());
        int target = selected_;
        // The page turns once the finger travels a quarter of the width, which is 75 points on a
        // 300-point pager.
        if (translation.x < -width_ * pageTurnFraction && selected_ < count - 1) ++target;
        if (translation.x > width_ * pageTurnFraction && selected_ > 0) --target;
        // The pages go on from where the finger left them.
        const auto now = node.screen().now();
        // Folding the drag into the position keeps the translation unchanged as drag_ returns to
        // 0, because -(p - d/w) * w equals -p * w + d. Using max(width, 1) keeps a zero width from
        // dividing by zero.
        position_.jump(position_.value(now) - drag_ / std::max(width_, 1.0));
        drag_ = 0;
        if (target != selected_) {
            concurrency::withAnimation([&] { element.selection.set(target); });
            // A selection that cannot be written keeps its page.
            if (element.selection.get() != target) target = selected_;
        }
        position_.set(target, concurrency::Animation::defaultAnimation(), now);
        node.screen().setNeedsDisplay();
    }

    bool isAnimating(const Node&, concurrency::TimePoint now) const override { return position_.isAnimating(now); }
    void settleAnimations(Node&, concurrency::TimePoint now) override { position_.settle(now); }
    std::string kindName() const override { return "TabView"; }

private:
    // The pages in view at `now`: the selected one, and its neighbour while they move.
    std::vector<Node*> shownPages(const Node& node, concurrency::TimePoint now) const {
        // The effective position counts the drag, and a page is in view within one page of it. For
        // position 1, drag -75 and width 300, the effective position is 1.25, so pages 1 and 2 are
        // shown.
        const double position = position_.value(now) - drag_ / std::max(width_, 1.0);
        std::vector<Node*> pages;
        int index = 0;
        for (const auto& child : node.children()) {
            if (child->isRemoving()) continue;
            if (std::abs(index - position) < 1.0) pages.push_back(child.get());
            ++index;
        }
        return pages;
    }

    AnimatedValue<double> position_;
    bool initialized_ = false;
    int selected_ = 0;
    double drag_ = 0;
    double width_ = 0;
};

std::unique_ptr<Behavior> TabViewElement::makeBehavior() const { return std::make_unique<TabViewBehavior>(); }

}  // namespace
}  // namespace detail

View TabView(Binding<int> selection, std::vector<View> pages, TabViewOptions options) {
    return View(std::make_shared<detail::TabViewElement>(std::move(selection), std::move(pages), options));
}

}  // namespace ui
