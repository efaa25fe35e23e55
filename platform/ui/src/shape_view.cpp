/*
 * Every shape, colour and gradient view becomes a PaintElement, whose PaintBehavior paints an
 * outline, or the whole frame when there is none, with a fill, a stroke or the environment's
 * foreground style. Shape keeps a shared, immutable Description; fill and stroke copy it, change
 * one field and wrap the copy in a new element, leaving the original shape's description as it
 * was. A solid colour runs through an AnimatedValue, so a colour change follows the current
 * animation, while other styles are drawn as given. A gradient filling its frame with no outline
 * is painted once into a bitmap and reused. drawnContent and hitsContent work from the same frame,
 * path and style choice as drawContent.
 */
#include <cmath>

#include "fingerprint.hpp"
#include "graphics/bitmap.hpp"
#include "node.hpp"
#include "ui/color.hpp"
#include "ui/shapes.hpp"

namespace ui {

// An empty outline means the plain frame rectangle; fill and stroke are each optional.
struct Shape::Description {
    Outline outline;
    std::optional<ShapeStyle> fill;
    std::optional<std::pair<ShapeStyle, graphics::StrokeStyle>> stroke;
};

namespace detail {
namespace {

// A view that paints an outline of its frame.
class PaintElement final : public Element {
public:
    PaintElement(Shape::Outline outline, std::optional<ShapeStyle> fill,
                 std::optional<std::pair<ShapeStyle, graphics::StrokeStyle>> stroke, std::string kind)
        : outline(std::move(outline)), fill(std::move(fill)), stroke(std::move(stroke)), kind(std::move(kind)) {}
    // A filled area without a stroke (a colour or a gradient as a view). The absent stroke is
    // made here rather than moved in: g++ takes the moved empty optional for uninitialised.
    PaintElement(ShapeStyle fill, std::string kind) : fill(std::move(fill)), kind(std::move(kind)) {}
    std::unique_ptr<Behavior> makeBehavior() const override;

    Shape::Outline outline;
    std::optional<ShapeStyle> fill;  // absent: the environment's foreground style
    // When present, the stroke's style replaces the fill in update, so a stroked element never
    // fills.
    std::optional<std::pair<ShapeStyle, graphics::StrokeStyle>> stroke;
    // Copied into the behavior's kind_; an empty kind reports as "Shape".
    std::string kind;
};

class PaintBehavior final : public Behavior {
public:
    void update(Node& node) override {
        // A paint view has no children.
        node.reconcileChildren({});
        const auto& element = node.elementAs<PaintElement>();
        // Stroke style first, then the fill, then the foreground style from the environment.
        style_ = element.stroke ? element.stroke->first : element.fill.value_or(node.environment().foregroundStyle);
        // A solid colour changes with the animation of the change.
        if (const auto* color = style_.color()) {
            if (!hasColor_) {
                // A first colour, or a colour following a non-colour style, is set without
                // animation.
                color_.jump(*color);
            } else {
                // Nodes not yet laid out jump straight to the colour, so a view that first appears
                // doesn't fade in from the default.
                color_.set(*color, node.hasBeenLaidOut() ? currentAnimation() : std::nullopt, node.screen().now());
            }
            hasColor_ = true;
        } else {
            hasColor_ = false;
        }
    }

    // Unspecified dimensions become 10. For example, {200, unspecified} gives {200, 10}.
    Size sizeThatFits(Node&, ProposedSize proposal) override { return proposal.replacingUnspecified({10, 10}); }

    void drawContent(Node& node, DrawContext& context) override {
        const auto& element = node.elementAs<PaintElement>();
        const Rect frame = node.presentedFrame(context.now);
        // Only a frame-filling, non-solid style uses the bitmap; if drawCachedGradient declines a
        // rotated or skewed canvas, it is painted directly below.
        if (!element.outline && !hasColor_ && drawCachedGradient(context.canvas, frame)) return;
        const graphics::Paint paint = hasColor_ ? graphics::Paint(color_.value(context.now)) : style_.paint;
        // A fully transparent animated colour draws nothing.
        if (hasColor_ && color_.value(context.now).alpha <= 0) return;
        const graphics::Path path = element.outline ? element.outline(frame) : graphics::Path::rect(frame);
        if (path.isEmpty()) return;
        if (element.stroke) {
            context.canvas.stroke(path, paint, element.stroke->second, frame);
        } else {
            context.canvas.fill(path, paint, graphics::FillRule::nonZero, frame);
        }
    }

    std::optional<DrawnContent> drawnContent(const Node& node, concurrency::TimePoint now) const override {
        const auto& element = node.elementAs<PaintElement>();
        const Rect frame = node.presentedFrame(now);
        // This is the bitmap case of drawContent: it covers the frame and is keyed by the paint
        // alone.
        if (!element.outline && !hasColor_) {
            // A gradient filling its frame.
            return DrawnContent{frame, Fingerprint().add(style_.paint).value()};
        }
        const graphics::Paint paint = hasColor_ ? graphics::Paint(color_.value(now)) : style_.paint;
        if (hasColor_ && color_.value(now).alpha <= 0) return std::nullopt;
        const graphics::Path path = element.outline ? element.outline(frame) : graphics::Path::rect(frame);
        if (path.isEmpty()) return std::nullopt;
        Fingerprint key;
        // The key changes whenever colour, shape or frame change, so stale content can be told
        // apart.
        key.add(paint).add(path).add(frame);
        Rect covered = path.boundingRect();
        if (element.stroke) {
            const auto& stroke = element.stroke->second;
            key.add(stroke.lineWidth).add(static_cast<int>(stroke.cap)).add(static_cast<int>(stroke.join)).add(stroke.miterLimit);
            // A mitred corner reaches furthest: half the line width times the miter limit.
            const double reach = stroke.lineWidth / 2 * std::max(1.0, stroke.miterLimit);
            // A negative inset grows the rectangle. For example, line width 4 with miter limit 10
            // reaches 20 beyond the path's bounds.
            covered = covered.insetBy(-reach, -reach);
        }
        return DrawnContent{covered, key.value()};
    }

    bool hitsContent(const Node& node, Point point, concurrency::TimePoint now) const override {
        // The target alpha is used, not the current one, so a colour fading to clear stops taking
        // hits at once.
        if (hasColor_ && color_.target().alpha <= 0) return false;
        const auto& element = node.elementAs<PaintElement>();
        const Rect frame = node.presentedFrame(now);
        // Stroked shapes are tested against the frame grown by half the line width, not against
        // the outline.
        if (element.stroke) return frame.insetBy(-element.stroke->second.lineWidth / 2, -element.stroke->second.lineWidth / 2).contains(point);
        return element.outline ? element.outline(frame).contains(point) : frame.contains(point);
    }

    bool isAnimating(const Node&, concurrency::TimePoint now) const override { return color_.isAnimating(now); }
    void settleAnimations(Node&, concurrency::TimePoint now) override { color_.settle(now); }
    std::string kindName() const override { return kind_.empty() ? "Shape" : kind_; }

private:
    // A gradient that fills its frame is drawn once into a picture of the frame's pixels and
    // copied from there while neither changes: a screen-sized gradient costs more to draw than
    // to copy.
    bool drawCachedGradient(graphics::Canvas& canvas, const Rect& frame) {
        // Only axis-aligned, positively scaled canvases qualify; the bitmap is sized in device
        // pixels. For example, a 100×50 frame at scale 2 gives 200×100.
        const AffineTransform device = canvas.transform();
        if (device.b != 0 || device.c != 0 || device.a <= 0 || device.d <= 0) return false;
        const int width = static_cast<int>(std::lround(frame.width() * device.a));
        const int height = static_cast<int>(std::lround(frame.height() * device.d));
        // An empty area has nothing to paint but still counts as handled, so the caller draws
        // nothing either.
        if (width <= 0 || height <= 0) return true;
        // The bitmap is rebuilt only when its pixel size or the style changes.
        if (!gradient_ || gradient_->width() != width || gradient_->height() != height || !(gradientStyle_ == style_)) {
            auto picture = std::make_shared<graphics::Bitmap>(width, height);
            graphics::Canvas painter(*picture);
            const Rect local(0, 0, width, height);
            // The style is painted across the bitmap's own pixel rectangle, then stretched back
            // over the frame below.
            painter.fill(graphics::Path::rect(local), style_.paint, graphics::FillRule::nonZero, local);
            gradient_ = std::move(picture);
            gradientStyle_ = style_;
        }
        canvas.drawBitmap(*gradient_, frame);
        return true;
    }

    ShapeStyle style_ = graphics::Color::black();
    std::shared_ptr<graphics::Bitmap> gradient_;
    // Compared only while gradient_ exists, which is always after it has been set to the style
    // drawn.
    ShapeStyle gradientStyle_ = graphics::Color::clear();
    AnimatedValue<graphics::Color> color_;
    bool hasColor_ = false;
    std::string kind_;

    // Lets makeBehavior set kind_ directly.
    friend class PaintElement;
};

std::unique_ptr<Behavior> PaintElement::makeBehavior() const {
    auto behavior = std::make_unique<PaintBehavior>();
    behavior->kind_ = kind;
    return behavior;
}

View paintView(std::shared_ptr<const Shape::Description> description, std::string kind) {
    // The element gets its own copies of the description's fields.
    return View(std::make_shared<PaintElement>(description->outline, description->fill, description->stroke,
                                               std::move(kind)));
}

std::shared_ptr<const Shape::Description> describe(Shape::Outline outline) {
    // A description with just an outline: no fill, no stroke.
    return std::make_shared<const Shape::Description>(Shape::Description{std::move(outline), {}, {}});
}

}  // namespace
}  // namespace detail

Shape::Shape(Outline outline) : Shape(detail::describe(std::move(outline))) {}

// The view is built from the description, which is also kept so fill, stroke and path can reuse
// it.
Shape::Shape(std::shared_ptr<const Description> description)
    : View(detail::paintView(description, "Shape")), description_(std::move(description)) {}

graphics::Path Shape::path(const Rect& rect) const {
    return description_->outline ? description_->outline(rect) : graphics::Path::rect(rect);
}

View Shape::fill(const ShapeStyle& style) const {
    // A copy, so the shape and any views already made from it keep their own descriptions.
    Description description = *description_;
    description.fill = style;
    return detail::paintView(std::make_shared<const Description>(std::move(description)), "Shape");
}

View Shape::stroke(const ShapeStyle& style, const graphics::StrokeStyle& stroke) const {
    Description description = *description_;
    description.stroke = std::make_pair(style, stroke);
    return detail::paintView(std::make_shared<const Description>(std::move(description)), "Shape");
}

View Shape::stroke(const ShapeStyle& style, double lineWidth) const {
    // Only the line width is set; cap, join and miter limit keep StrokeStyle's defaults.
    graphics::StrokeStyle stroke;
    stroke.lineWidth = lineWidth;
    return this->stroke(style, stroke);
}

Rectangle::Rectangle() : Shape([](const Rect& rect) { return graphics::Path::rect(rect); }) {}

RoundedRectangle::RoundedRectangle(double cornerRadius, graphics::CornerStyle style)
    : Shape([cornerRadius, style](const Rect& rect) { return graphics::Path::roundedRect(rect, cornerRadius, style); }) {}

Circle::Circle()
    : Shape([](const Rect& rect) {
          // The largest centred circle. For example, a 100×60 rectangle at the origin gives a
          // 60-wide circle spanning x 20 to 80.
          const double side = std::min(rect.width(), rect.height());
          return graphics::Path::ellipse(Rect(rect.midX() - side / 2, rect.midY() - side / 2, side, side));
      }) {}

Ellipse::Ellipse() : Shape([](const Rect& rect) { return graphics::Path::ellipse(rect); }) {}

Capsule::Capsule()
    : Shape([](const Rect& rect) {
          // A radius of half the shorter side makes the short ends fully round.
          return graphics::Path::roundedRect(rect, std::min(rect.width(), rect.height()) / 2,
                                             graphics::CornerStyle::circular);
      }) {}

// ---- Colours and gradients as views

namespace detail {
namespace {
// Without an outline, the paint covers the whole frame: solid colours animate and gradients take
// the bitmap path.
View filling(ShapeStyle style, std::string kind) {
    return View(std::make_shared<PaintElement>(std::move(style), std::move(kind)));
}
}  // namespace
}  // namespace detail

Color::Color(graphics::Color value) : View(detail::filling(value, "Color")), value_(value) {}

LinearGradient::LinearGradient(graphics::LinearGradient gradient)
    : View(detail::filling(gradient, "LinearGradient")), gradient_(std::move(gradient)) {}

LinearGradient::LinearGradient(std::vector<graphics::GradientStop> stops, UnitPoint start, UnitPoint end)
    : LinearGradient(graphics::LinearGradient{std::move(stops), start, end}) {}

EllipticalGradient::EllipticalGradient(graphics::EllipticalGradient gradient)
    : View(detail::filling(gradient, "EllipticalGradient")), gradient_(std::move(gradient)) {}

}  // namespace ui
