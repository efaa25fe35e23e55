/*
 * Implements the modifiers that change how content is drawn and where taps land without changing
 * layout. Offset, rotation, scale and opacity share EffectBehavior, which takes a target from the
 * element on each update and animates toward it. Clip shape, mask, shadow and compositing group
 * draw through clips, cairo groups or canvas groups. In each, draw, snapshot and hitTest apply the
 * same transform, opacity or outline, so what is recorded and tapped matches what is drawn. Each
 * public View method wraps the view in the matching element.
 */
#include <cairo.h>

#include <algorithm>

#include "fingerprint.hpp"
#include "modifier.hpp"
#include "ui/shapes.hpp"

namespace ui {

namespace detail {
namespace {

// A modifier that changes how its content is drawn (and where taps land) without changing the
// layout: a transform about the node's frame and an opacity, both animatable.
template <typename Value>
class EffectBehavior : public ModifierBehavior {
public:
    void update(Node& node) override {
        const Value next = target(node);
        // On the first update the value jumps to its target, so a view appears already in place,
        // with no animation from a default value.
        if (!initialized_) {
            value_.jump(next);
            initialized_ = true;
        } else {
            // The change animates only after the node has been laid out and only when an animation
            // is current; otherwise the value changes at once.
            value_.set(next, node.hasBeenLaidOut() ? currentAnimation() : std::nullopt, node.screen().now());
        }
        // The value is brought up to date before the content is reconciled.
        ModifierBehavior::update(node);
    }

    void draw(Node& node, DrawContext& context) override {
        const auto transform = contentTransform(node, context.now);
        const double opacity = contentOpacity(node, context.now);
        // Faded out or scaled to nothing (a transform without an inverse would leave the
        // canvas unable to draw anything more).
        if (opacity <= 0 || (transform && !transform->inverted())) return;
        // The saver restores the canvas transform once this node is drawn, so the effect does not
        // reach siblings drawn afterwards.
        graphics::CanvasStateSaver saver(context.canvas);
        if (transform) context.canvas.concatenate(*transform);
        // Below full opacity the content goes through a group at that opacity; at 1 it is drawn
        // directly, with no group.
        if (opacity < 1) {
            context.canvas.drawGroup(opacity, [&](graphics::Canvas& canvas) {
                DrawContext inner{canvas, context.now, context.damage};
                ModifierBehavior::draw(node, inner);
            });
        } else {
            ModifierBehavior::draw(node, context);
        }
    }

    void snapshot(Node& node, Snapshot& snapshot) override {
        const auto transform = contentTransform(node, snapshot.now());
        const double opacity = contentOpacity(node, snapshot.now());
        // The same skip rules as draw, so invisible content leaves nothing in the snapshot.
        if (opacity <= 0 || (transform && !transform->inverted())) return;
        Snapshot::Saver saver(snapshot);
        if (transform) snapshot.concatenate(*transform);
        // The group is keyed by a fingerprint of the opacity, so a changed opacity makes a
        // different snapshot.
        if (opacity < 1) snapshot.group(Fingerprint().add(opacity).value());
        ModifierBehavior::snapshot(node, snapshot);
    }

    Node* hitTest(Node& node, Point point, concurrency::TimePoint now) override {
        if (auto transform = contentTransform(node, now)) {
            // The point is mapped back into the content's untransformed space: with an offset of
            // (10, 0), a tap at (15, 5) is tested at (5, 5). With no inverse, nothing is hit.
            auto inverse = transform->inverted();
            if (!inverse) return nullptr;
            point = inverse->apply(point);
        }
        return ModifierBehavior::hitTest(node, point, now);
    }

    // Animation state lives in value_, so these forward to the AnimatedValue.
    bool isAnimating(const Node&, concurrency::TimePoint now) const override { return value_.isAnimating(now); }
    void settleAnimations(Node&, concurrency::TimePoint now) override { value_.settle(now); }

protected:
    // Read from the element on each update and handed to value_ as its new target.
    virtual Value target(const Node& node) const = 0;
    Value value(concurrency::TimePoint now) const { return value_.value(now); }

private:
    AnimatedValue<Value> value_;
    bool initialized_ = false;
};

AffineTransform about(Point anchor, const AffineTransform& transform) {
    // Moves the anchor to the origin, applies the transform, then moves the anchor back, so the
    // anchor point stays put.
    return AffineTransform::translation(-anchor.x, -anchor.y)
        .concatenating(transform)
        .concatenating(AffineTransform::translation(anchor.x, anchor.y));
}

// ---- offset

class OffsetElement final : public ModifierElement {
public:
    OffsetElement(View content, Point offset) : ModifierElement(std::move(content)), offset(offset) {}
    std::unique_ptr<Behavior> makeBehavior() const override;
    Point offset;
};

class OffsetBehavior final : public EffectBehavior<Point> {
public:
    std::optional<AffineTransform> contentTransform(const Node&, concurrency::TimePoint now) const override {
        const Point offset = value(now);
        // A zero offset gives no transform, so draw, snapshot and hit testing skip the transform
        // entirely.
        if (offset.x == 0 && offset.y == 0) return std::nullopt;
        return AffineTransform::translation(offset.x, offset.y);
    }
    std::string kindName() const override { return "offset"; }

protected:
    Point target(const Node& node) const override { return node.elementAs<OffsetElement>().offset; }
};

std::unique_ptr<Behavior> OffsetElement::makeBehavior() const { return std::make_unique<OffsetBehavior>(); }

// ---- rotationEffect

class RotationElement final : public ModifierElement {
public:
    RotationElement(View content, Angle angle, UnitPoint anchor)
        : ModifierElement(std::move(content)), angle(angle), anchor(anchor) {}
    std::unique_ptr<Behavior> makeBehavior() const override;
    Angle angle;
    UnitPoint anchor;
};

class RotationBehavior final : public EffectBehavior<double> {
public:
    std::optional<AffineTransform> contentTransform(const Node& node, concurrency::TimePoint now) const override {
        const double radians = value(now);
        // Angles animate as plain radians, so going from 0 to 2π turns a full circle even though
        // both angles look the same at rest.
        if (radians == 0) return std::nullopt;
        // The anchor comes from the presented frame at `now`, so the rotation follows a frame that
        // is itself animating.
        const Point anchor = node.elementAs<RotationElement>().anchor.in(node.presentedFrame(now));
        return about(anchor, AffineTransform::rotation(radians));
    }
    std::string kindName() const override { return "rotationEffect"; }

protected:
    double target(const Node& node) const override { return node.elementAs<RotationElement>().angle.radians; }
};

std::unique_ptr<Behavior> RotationElement::makeBehavior() const { return std::make_unique<RotationBehavior>(); }

// ---- scaleEffect

class ScaleElement final : public ModifierElement {
public:
    ScaleElement(View content, Size scale, UnitPoint anchor)
        : ModifierElement(std::move(content)), scale(scale), anchor(anchor) {}
    std::unique_ptr<Behavior> makeBehavior() const override;
    Size scale;
    UnitPoint anchor;
};

class ScaleBehavior final : public EffectBehavior<Size> {
public:
    std::optional<AffineTransform> contentTransform(const Node& node, concurrency::TimePoint now) const override {
        const Size scale = value(now);
        // Only exactly (1, 1) skips the transform; a scale of 0 yields a transform with no
        // inverse, which draw and snapshot skip and hitTest answers with nothing.
        if (scale.width == 1 && scale.height == 1) return std::nullopt;
        const Point anchor = node.elementAs<ScaleElement>().anchor.in(node.presentedFrame(now));
        return about(anchor, AffineTransform::scale(scale.width, scale.height));
    }
    std::string kindName() const override { return "scaleEffect"; }

protected:
    Size target(const Node& node) const override { return node.elementAs<ScaleElement>().scale; }
};

std::unique_ptr<Behavior> ScaleElement::makeBehavior() const { return std::make_unique<ScaleBehavior>(); }

// ---- opacity

class OpacityElement final : public ModifierElement {
public:
    OpacityElement(View content, double opacity) : ModifierElement(std::move(content)), opacity(opacity) {}
    std::unique_ptr<Behavior> makeBehavior() const override;
    double opacity;
};

class OpacityBehavior final : public EffectBehavior<double> {
public:
    double contentOpacity(const Node&, concurrency::TimePoint now) const override {
        // Targets and animated values outside 0…1 are clamped: 1.5 draws at 1, and -0.2 counts as
        // 0, so nothing is drawn.
        return std::clamp(value(now), 0.0, 1.0);
    }
    Node* hitTest(Node& node, Point point, concurrency::TimePoint now) override {
        // A fully transparent view is not there to be tapped.
        if (contentOpacity(node, now) <= 0) return nullptr;
        return EffectBehavior::hitTest(node, point, now);
    }
    std::string kindName() const override { return "opacity"; }

protected:
    double target(const Node& node) const override { return node.elementAs<OpacityElement>().opacity; }
};

std::unique_ptr<Behavior> OpacityElement::makeBehavior() const { return std::make_unique<OpacityBehavior>(); }

// ---- clipShape, clipped

class ClipElement final : public ModifierElement {
public:
    ClipElement(View content, Shape shape) : ModifierElement(std::move(content)), shape(std::move(shape)) {}
    std::unique_ptr<Behavior> makeBehavior() const override;
    Shape shape;
};

class ClipBehavior final : public ModifierBehavior {
public:
    void draw(Node& node, DrawContext& context) override {
        graphics::CanvasStateSaver saver(context.canvas);
        // Clips to the shape's path in the presented frame; the saver lifts the clip before
        // siblings draw.
        context.canvas.clip(outline(node, context.now));
        ModifierBehavior::draw(node, context);
    }
    void snapshot(Node& node, Snapshot& snapshot) override {
        const graphics::Path path = outline(node, snapshot.now());
        Snapshot::Saver saver(snapshot);
        // The snapshot records the path's bounding box as the clipped area, keyed by a fingerprint
        // of the path, so a changed shape alters the snapshot.
        snapshot.clip(path.boundingRect(), Fingerprint().add(path).value());
        ModifierBehavior::snapshot(node, snapshot);
    }
    Node* hitTest(Node& node, Point point, concurrency::TimePoint now) override {
        // Taps outside the outline never reach the content, even where the content extends past
        // it.
        if (!outline(node, now).contains(point)) return nullptr;
        return ModifierBehavior::hitTest(node, point, now);
    }
    std::string kindName() const override { return "clipShape"; }

private:
    static graphics::Path outline(const Node& node, concurrency::TimePoint now) {
        return node.elementAs<ClipElement>().shape.path(node.presentedFrame(now));
    }
};

std::unique_ptr<Behavior> ClipElement::makeBehavior() const { return std::make_unique<ClipBehavior>(); }

// ---- mask

class MaskElement final : public Element {
public:
    MaskElement(View content, View mask, Alignment alignment)
        : content(std::move(content)), mask(std::move(mask)), alignment(alignment) {}
    std::unique_ptr<Behavior> makeBehavior() const override;
    View content;
    View mask;
    Alignment alignment;
};

class MaskBehavior final : public Behavior {
public:
    void update(Node& node) override {
        const auto& element = node.elementAs<MaskElement>();
        // The content is always child 0 and the mask child 1, which child() counts among the
        // children not being removed.
        node.reconcileChildren({element.content, element.mask});
    }
    bool isModifier() const override { return true; }

    Size sizeThatFits(Node& node, ProposedSize proposal) override {
        Node* content = child(node, 0);
        return content ? content->sizeThatFits(proposal) : Size{};
    }
    void placeChildren(Node& node, const LayoutContext& context) override {
        const Rect& frame = node.frame();
        // The content takes the node's whole frame; the mask is offered exactly that size and
        // aligned within it.
        if (Node* content = child(node, 0)) content->place(frame, context);
        if (Node* mask = child(node, 1)) {
            const Size size = mask->sizeThatFits(ProposedSize::exactly(frame.size));
            mask->place(Rect(node.elementAs<MaskElement>().alignment.place(size, frame), size), context);
            mask->placeTransparent();
        }
    }

    void draw(Node& node, DrawContext& context) override {
        Node* content = child(node, 0);
        Node* mask = child(node, 1);
        // If either child is missing, nothing is drawn, not even the content on its own.
        if (!content) return;
        if (!mask) return;
        cairo_t* cairo = context.canvas.context();
        // The content and then the mask are each rendered into an offscreen group; cairo_mask
        // paints the content through the mask's alpha, so the content shows only where the mask is
        // opaque.
        cairo_push_group(cairo);
        content->draw(context);
        cairo_pattern_t* drawn = cairo_pop_group(cairo);
        cairo_push_group(cairo);
        mask->draw(context);
        cairo_pattern_t* maskPattern = cairo_pop_group(cairo);
        // Save and restore keep the content pattern from staying the context's source after the
        // mask is applied.
        cairo_save(cairo);
        cairo_set_source(cairo, drawn);
        cairo_mask(cairo, maskPattern);
        cairo_restore(cairo);
        // The patterns returned by cairo_pop_group belong to the caller and are released once they
        // have been used.
        cairo_pattern_destroy(maskPattern);
        cairo_pattern_destroy(drawn);
    }
    void snapshot(Node& node, Snapshot& snapshot) override {
        Node* content = child(node, 0);
        Node* mask = child(node, 1);
        if (!content || !mask) return;
        // Each part changes the result where it lies: the content's look, the mask's coverage.
        Snapshot::Saver saver(snapshot);
        // The group is keyed by the node's serial, and both children record into it, so a change
        // to either one lands inside the same group.
        snapshot.group(Fingerprint().add(node.serial()).value());
        content->snapshot(snapshot);
        mask->snapshot(snapshot);
    }

    Node* hitTest(Node& node, Point point, concurrency::TimePoint now) override {
        Node* content = child(node, 0);
        // Only the content takes taps; the mask's shape does not limit where hits land.
        return content ? content->hitTest(point, now) : nullptr;
    }
    std::string kindName() const override { return "mask"; }

private:
    static Node* child(const Node& node, std::size_t index) {
        std::size_t seen = 0;
        for (const auto& child : node.children()) {
            if (child->isRemoving()) continue;
            if (seen++ == index) return child.get();
        }
        return nullptr;
    }
};

std::unique_ptr<Behavior> MaskElement::makeBehavior() const { return std::make_unique<MaskBehavior>(); }

// ---- shadow, compositingGroup

class ShadowElement final : public ModifierElement {
public:
    ShadowElement(View content, graphics::Shadow shadow) : ModifierElement(std::move(content)), shadow(shadow) {}
    std::unique_ptr<Behavior> makeBehavior() const override;
    graphics::Shadow shadow;
};

class ShadowBehavior final : public ModifierBehavior {
public:
    void draw(Node& node, DrawContext& context) override {
        context.canvas.drawWithShadow(node.elementAs<ShadowElement>().shadow, [&](graphics::Canvas& canvas) {
            DrawContext inner{canvas, context.now, context.damage};
            ModifierBehavior::draw(node, inner);
        });
    }
    void snapshot(Node& node, Snapshot& snapshot) override {
        const graphics::Shadow& shadow = node.elementAs<ShadowElement>().shadow;
        // A fully transparent shadow is recorded as if there were none, although draw still goes
        // through drawWithShadow.
        if (shadow.color.alpha <= 0) {
            ModifierBehavior::snapshot(node, snapshot);
            return;
        }
        // A radius of 10 reaches 1.6 × 10 + 4 = 20 around the content at the shadow's offset; a
        // negative radius counts as 0.
        Snapshot::Saver saver(snapshot);
        // The blur reaches about three halves of the radius, and a few pixels more.
        snapshot.shadow(shadow.offset, 1.6 * std::max(0.0, shadow.radius) + 4,
                        Fingerprint().add(shadow.color).add(shadow.radius).value());
        ModifierBehavior::snapshot(node, snapshot);
    }
    std::string kindName() const override { return "shadow"; }
};

std::unique_ptr<Behavior> ShadowElement::makeBehavior() const { return std::make_unique<ShadowBehavior>(); }

class CompositingGroupElement final : public ModifierElement {
public:
    using ModifierElement::ModifierElement;
    std::unique_ptr<Behavior> makeBehavior() const override;
};

class CompositingGroupBehavior final : public ModifierBehavior {
public:
    void draw(Node& node, DrawContext& context) override {
        // A group at full opacity renders the content as one layer before it is composited onto
        // the canvas.
        context.canvas.drawGroup(1, [&](graphics::Canvas& canvas) {
            DrawContext inner{canvas, context.now, context.damage};
            ModifierBehavior::draw(node, inner);
        });
    }
    std::string kindName() const override { return "compositingGroup"; }
};

std::unique_ptr<Behavior> CompositingGroupElement::makeBehavior() const {
    return std::make_unique<CompositingGroupBehavior>();
}

}  // namespace
}  // namespace detail

View View::offset(double x, double y) const { return detail::modify<detail::OffsetElement>(*this, Point{x, y}); }

View View::rotationEffect(Angle angle, UnitPoint anchor) const {
    return detail::modify<detail::RotationElement>(*this, angle, anchor);
}

// A uniform scale forwards to the two-axis form with the same factor for width and height.
View View::scaleEffect(double scale, UnitPoint anchor) const { return scaleEffect(scale, scale, anchor); }

View View::scaleEffect(double x, double y, UnitPoint anchor) const {
    return detail::modify<detail::ScaleElement>(*this, Size{x, y}, anchor);
}

View View::opacity(double opacity) const { return detail::modify<detail::OpacityElement>(*this, opacity); }

View View::clipShape(const Shape& shape) const { return detail::modify<detail::ClipElement>(*this, shape); }

// Clips to a Rectangle, which takes the node's presented frame as its path.
View View::clipped() const { return clipShape(Rectangle()); }

View View::mask(View mask, Alignment alignment) const {
    // Built directly instead of through modify because the element holds two views, the content
    // and the mask.
    return View(std::make_shared<detail::MaskElement>(*this, std::move(mask), alignment));
}

View View::shadow(graphics::Color color, double radius, double x, double y) const {
    return detail::modify<detail::ShadowElement>(*this, graphics::Shadow{color, radius, {x, y}});
}

View View::compositingGroup() const { return detail::modify<detail::CompositingGroupElement>(*this); }

}  // namespace ui
