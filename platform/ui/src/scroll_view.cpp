/*
 * ScrollView wraps one content view in an element whose behavior places the content at its ideal
 * length along the scroll axis and keeps an offset clamped between zero and content length minus
 * viewport length. Drawing, snapshots and hit tests all go through contentTransform, which shifts
 * the content by that offset, while the indicator bar is drawn afterwards in the unshifted frame.
 * Drags and scroll-wheel calls change the offset only through setOffset, which stamps the move
 * time and asks the screen for layout and display. placeChildren sets the content and viewport
 * lengths that clamping, drag acceptance and the indicator read, so it has to run before they give
 * meaningful answers. visibleRectInScrollView finds the nearest scrolling ancestor and reports its
 * frame moved by its offset.
 */
#include <algorithm>
#include <cmath>

#include "fingerprint.hpp"
#include "input.hpp"
#include "node.hpp"
#include "ui/screen.hpp"
#include "ui/scroll_view.hpp"

namespace ui {

namespace detail {
namespace {

// How long the indicator stays after the last movement (`whileMoving`).
constexpr double indicatorSeconds = 1.0;
// Bar width across the axis and its gap from the trailing or bottom edge, in layout units.
constexpr double indicatorThickness = 3;
constexpr double indicatorInset = 3;
const graphics::Color indicatorColor = graphics::Color::black(0.35);

// Holds the content and options; update reads both again on every pass.
class ScrollViewElement final : public Element {
public:
    ScrollViewElement(View content, ScrollOptions options) : content(std::move(content)), options(options) {}
    std::unique_ptr<Behavior> makeBehavior() const override;
    View content;
    ScrollOptions options;
};

// One instance per node, so the offset, drag start and lengths persist across updates of the
// element.
class ScrollViewBehavior final : public Behavior, public DragHandler {
public:
    void update(Node& node) override {
        const auto& element = node.elementAs<ScrollViewElement>();
        // Options are copied on each update so a changed axis or indicator mode takes effect at
        // the next layout.
        options_ = element.options;
        node.reconcileChildren({element.content});
    }

    Size sizeThatFits(Node& node, ProposedSize proposal) override {
        const Size content = contentSize(node, proposal);
        // A finite offered dimension wins; nullopt or infinity falls back to the content's own.
        // For example, a proposal of width 320 and infinite height gives {320, content height}.
        auto pick = [](std::optional<double> offered, double own) {
            return offered && std::isfinite(*offered) ? *offered : own;
        };
        return {pick(proposal.width, content.width), pick(proposal.height, content.height)};
    }

    void placeChildren(Node& node, const LayoutContext& context) override {
        const Rect& frame = node.frame();
        // contentSize drops the scrolled dimension of this exact proposal, so the content reports
        // its full ideal length rather than the frame's.
        const Size content = contentSize(node, ProposedSize::exactly(frame.size));
        const bool vertical = vertical_();
        contentLength_ = vertical ? content.height : content.width;
        viewportLength_ = vertical ? frame.height() : frame.width();
        // The lengths may have changed since the last move. For example, content 1000 and viewport
        // 400 allow at most 600, so an old offset of 700 becomes 600.
        offset_ = clamp(offset_);
        // The content is centred across the axis and starts at the frame's leading or top edge;
        // the offset is not applied here but at draw time.
        const Point origin = vertical ? Point{frame.midX() - content.width / 2, frame.minY()}
                                      : Point{frame.minX(), frame.midY() - content.height / 2};
        for (Node* child : node.layoutChildren()) {
            child->place(Rect(origin, child->sizeThatFits(proposalFor(frame.size))), context);
        }
    }

    void draw(Node& node, DrawContext& context) override {
        {
            // The saver restores the canvas before the indicator is drawn, so the bar stays fixed
            // to the frame instead of scrolling.
            graphics::CanvasStateSaver saver(context.canvas);
            context.canvas.concatenate(*contentTransform(node, context.now));
            Behavior::draw(node, context);
        }
        if (options_.showsIndicators && showsIndicator(context.now)) drawIndicator(node, context);
    }
    void snapshot(Node& node, Snapshot& snapshot) override {
        {
            Snapshot::Saver saver(snapshot);
            snapshot.concatenate(*contentTransform(node, snapshot.now()));
            Behavior::snapshot(node, snapshot);
        }
        if (options_.showsIndicators && showsIndicator(snapshot.now())) {
            // The indicator is noted under the node's serial with tag 1, its bar rectangle and a
            // fingerprint of its colour.
            snapshot.note(node.serial(), 1, indicatorBar(node, snapshot.now()), Fingerprint().add(indicatorColor).value());
        }
    }

    Node* hitTest(Node& node, Point point, concurrency::TimePoint now) override {
        // Points go into content coordinates through the inverse shift. For example, with a
        // vertical offset of 100, a tap at y 50 tests content at y 150.
        return Behavior::hitTest(node, contentTransform(node, now)->inverted()->apply(point), now);
    }

    std::optional<AffineTransform> contentTransform(const Node&, concurrency::TimePoint) const override {
        return vertical_() ? AffineTransform::translation(0, -offset_) : AffineTransform::translation(-offset_, 0);
    }

    bool takesDrag(const Node&, Point translation) const override {
        // A drag counts only if its larger component lies along the axis. For example, (3, -20)
        // qualifies on a vertical view.
        const bool along = vertical_() ? std::abs(translation.y) > std::abs(translation.x)
                                       : std::abs(translation.x) > std::abs(translation.y);
        if (!along || contentLength_ <= viewportLength_) return false;
        // The offset at drag start is kept (mutable because this method is const) and each
        // translation is measured from it.
        dragStart_ = offset_;
        return true;
    }
    void dragChanged(Node& node, Point translation) override {
        // Dragging up by 20 (y -20) from a start of 100 asks for 120, which setOffset then clamps.
        setOffset(node, dragStart_ - (vertical_() ? translation.y : translation.x));
    }
    // The last translation is applied as is; nothing keeps moving after release.
    void dragEnded(Node& node, Point translation) override { dragChanged(node, translation); }
    bool scrollBy(Node& node, double dx, double dy) override {
        const double before = offset_;
        setOffset(node, offset_ + (vertical_() ? dy : dx));
        // At a limit the clamped offset doesn't change, so the call reports false. For example, dy
        // -10 at offset 0 gives false.
        return offset_ != before;
    }

    bool isAnimating(const Node&, concurrency::TimePoint now) const override {
        // Frames are needed only in whileMoving mode, and only while the bar is still showing, so
        // it can vanish on time.
        return options_.showsIndicators && options_.indicatorVisibility == ScrollIndicatorVisibility::whileMoving &&
               showsIndicator(now);
    }
    // The indicator stands still until it goes.
    concurrency::TimePoint nextFrame(const Node&, concurrency::TimePoint now) const override {
        // Before any move there is no deadline, so the next frame is now; otherwise it is when the
        // bar's one second runs out.
        if (!lastMove_) return now;
        return *lastMove_ + std::chrono::duration_cast<concurrency::Duration>(std::chrono::duration<double>(indicatorSeconds));
    }
    std::string kindName() const override { return "ScrollView"; }

    double offset() const { return offset_; }

private:
    bool vertical_() const { return options_.axis == Axis::vertical; }

    ProposedSize proposalFor(Size size) const {
        return vertical_() ? ProposedSize{size.width, std::nullopt} : ProposedSize{std::nullopt, size.height};
    }
    Size contentSize(Node& node, const ProposedSize& proposal) const {
        const ProposedSize inner =
            vertical_() ? ProposedSize{proposal.width, std::nullopt} : ProposedSize{std::nullopt, proposal.height};
        return node.overlaidSize(inner);
    }
    // The range is [0, max(0, content − viewport)], so content shorter than the viewport pins the
    // offset at 0.
    double clamp(double offset) const { return std::clamp(offset, 0.0, std::max(0.0, contentLength_ - viewportLength_)); }

    void setOffset(Node& node, double offset) {
        offset_ = clamp(offset);
        lastMove_ = node.screen().now();
        node.screen().setNeedsDisplay();
        // Layout is requested too, and placeChildren clamps the offset again against fresh
        // lengths.
        node.screen().setNeedsLayout();
    }

    bool showsIndicator(concurrency::TimePoint now) const {
        if (contentLength_ <= viewportLength_) return false;
        if (options_.indicatorVisibility == ScrollIndicatorVisibility::whileScrollable) return true;
        return lastMove_ && secondsBetween(*lastMove_, now) < indicatorSeconds;
    }

    void drawIndicator(Node& node, DrawContext& context) const {
        const Rect bar = indicatorBar(node, context.now);
        context.canvas.fill(graphics::Path::roundedRect(bar, indicatorThickness / 2, graphics::CornerStyle::circular),
                            indicatorColor);
    }

    Rect indicatorBar(const Node& node, concurrency::TimePoint now) const {
        const Rect frame = node.presentedFrame(now);
        // Bar length is the visible fraction of the viewport, at least 24. For example, viewport
        // 400 over content 1600 gives 100, while over 20000 it would be 8 and becomes 24.
        const double length = std::max(24.0, viewportLength_ * viewportLength_ / contentLength_);
        const double travel = viewportLength_ - length;
        // Offset as a fraction of its range, times the room left for the bar. For example, offset
        // 600 of 1200, viewport 400 and length 100 give 0.5 × 300 = 150.
        const double position = contentLength_ > viewportLength_ ? offset_ / (contentLength_ - viewportLength_) * travel : 0;
        const Rect bar = vertical_() ? Rect(frame.maxX() - indicatorInset - indicatorThickness, frame.minY() + position,
                                            indicatorThickness, length)
                                     : Rect(frame.minX() + position, frame.maxY() - indicatorInset - indicatorThickness,
                                            length, indicatorThickness);
        return bar;
    }

    ScrollOptions options_;
    double offset_ = 0;
    // Written from the const takesDrag, hence mutable.
    mutable double dragStart_ = 0;
    double contentLength_ = 0;
    double viewportLength_ = 0;
    // Empty until the first move; whileMoving shows nothing until then.
    std::optional<concurrency::TimePoint> lastMove_;
};

std::unique_ptr<Behavior> ScrollViewElement::makeBehavior() const { return std::make_unique<ScrollViewBehavior>(); }

}  // namespace

// The part of the content an enclosing scroll view shows, in layout coordinates, if any.
std::optional<Rect> visibleRectInScrollView(const Node& node) {
    // Only the nearest scrolling ancestor counts. With its frame spanning y 0 to 400 and offset
    // 300, the result spans 300 to 700.
    for (const Node* ancestor = node.parent(); ancestor; ancestor = ancestor->parent()) {
        if (auto* scroll = dynamic_cast<const ScrollViewBehavior*>(&ancestor->behavior())) {
            const Rect frame = ancestor->frame();
            const bool vertical = ancestor->elementAs<ScrollViewElement>().options.axis == Axis::vertical;
            return vertical ? frame.offsetBy(0, scroll->offset()) : frame.offsetBy(scroll->offset(), 0);
        }
    }
    return std::nullopt;
}

}  // namespace detail

View ScrollView(View content, ScrollOptions options) {
    return View(std::make_shared<detail::ScrollViewElement>(std::move(content), options));
}

}  // namespace ui
