#include "graphics/canvas.hpp"

#include <algorithm>
#include <cmath>
#include <memory>

#include "blur.hpp"
#include "cairo_support.hpp"
#include "graphics/image.hpp"

namespace graphics {

namespace {

using SurfacePointer = std::unique_ptr<cairo_surface_t, detail::SurfaceDeleter>;
using ContextPointer = std::unique_ptr<cairo_t, detail::ContextDeleter>;

cairo_line_cap_t toCairo(LineCap cap) {
    switch (cap) {
        case LineCap::round: return CAIRO_LINE_CAP_ROUND;
        case LineCap::square: return CAIRO_LINE_CAP_SQUARE;
        case LineCap::butt: break;
    }
    return CAIRO_LINE_CAP_BUTT;
}

cairo_line_join_t toCairo(LineJoin join) {
    switch (join) {
        case LineJoin::round: return CAIRO_LINE_JOIN_ROUND;
        case LineJoin::bevel: return CAIRO_LINE_JOIN_BEVEL;
        case LineJoin::miter: break;
    }
    return CAIRO_LINE_JOIN_MITER;
}

cairo_fill_rule_t toCairo(FillRule rule) {
    return rule == FillRule::evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING;
}

// The clip's box in device pixels.
Rect deviceClipExtents(cairo_t* context) {
    double x1, y1, x2, y2;
    cairo_clip_extents(context, &x1, &y1, &x2, &y2);
    const cairo_matrix_t matrix = [&] {
        cairo_matrix_t m;
        cairo_get_matrix(context, &m);
        return m;
    }();
    return detail::fromCairo(matrix).apply(Rect{x1, y1, x2 - x1, y2 - y1});
}

Rect outwardToPixels(const Rect& rect) {
    const double left = std::floor(rect.minX()), top = std::floor(rect.minY());
    return {left, top, std::ceil(rect.maxX()) - left, std::ceil(rect.maxY()) - top};
}

}  // namespace

Canvas::Canvas(Bitmap& target) : context_(cairo_create(target.surface())) {}

Canvas::Canvas(cairo_t* context) : context_(cairo_reference(context)) {}

Canvas::~Canvas() { cairo_destroy(context_); }

void Canvas::save() { cairo_save(context_); }
void Canvas::restore() { cairo_restore(context_); }

void Canvas::translate(double dx, double dy) { cairo_translate(context_, dx, dy); }
void Canvas::scale(double sx, double sy) { cairo_scale(context_, sx, sy); }
void Canvas::rotate(double radians) { cairo_rotate(context_, radians); }

void Canvas::concatenate(const AffineTransform& transform) {
    const cairo_matrix_t matrix = detail::toCairo(transform);
    cairo_transform(context_, &matrix);
}

AffineTransform Canvas::transform() const {
    cairo_matrix_t matrix;
    cairo_get_matrix(context_, &matrix);
    return detail::fromCairo(matrix);
}

double Canvas::pixelScale() const {
    const AffineTransform t = transform();
    return std::max(std::hypot(t.a, t.b), std::hypot(t.c, t.d));
}

void Canvas::clip(const Path& path, FillRule rule) {
    detail::appendPath(context_, path);
    cairo_set_fill_rule(context_, toCairo(rule));
    cairo_clip(context_);
}

void Canvas::clip(const Rect& rect) {
    cairo_new_path(context_);
    cairo_rectangle(context_, rect.x(), rect.y(), rect.width(), rect.height());
    cairo_clip(context_);
}

void Canvas::fill(const Path& path, const Paint& paint, FillRule rule, std::optional<Rect> paintFrame) {
    detail::appendPath(context_, path);
    cairo_set_fill_rule(context_, toCairo(rule));
    detail::setSource(context_, paint, paintFrame.value_or(path.boundingRect()));
    cairo_fill(context_);
}

void Canvas::stroke(const Path& path, const Paint& paint, const StrokeStyle& style, std::optional<Rect> paintFrame) {
    detail::appendPath(context_, path);
    cairo_set_line_width(context_, style.lineWidth);
    cairo_set_line_cap(context_, toCairo(style.cap));
    cairo_set_line_join(context_, toCairo(style.join));
    cairo_set_miter_limit(context_, style.miterLimit);
    detail::setSource(context_, paint, paintFrame.value_or(path.boundingRect()));
    cairo_stroke(context_);
}

void Canvas::clear(Color color) {
    cairo_save(context_);
    cairo_set_operator(context_, CAIRO_OPERATOR_SOURCE);
    detail::setSourceColor(context_, color);
    cairo_paint(context_);
    cairo_restore(context_);
}

void Canvas::drawImage(const Image& image, const Rect& frame, double opacity) {
    const Size size = image.size();
    if (frame.isEmpty() || size.isEmpty()) return;
    double scale = image.scale();
    if (image.isVector()) {
        // Render the document at the resolution the frame has on the surface, in steps of a
        // quarter so that small changes reuse the same rendering.
        const AffineTransform t = transform();
        const double pixelsWide = std::hypot(t.a, t.b) * frame.width();
        const double pixelsHigh = std::hypot(t.c, t.d) * frame.height();
        const double needed = std::max(pixelsWide / size.width, pixelsHigh / size.height);
        scale = std::max(0.25, std::ceil(needed * 4) / 4);
    }
    drawBitmap(*image.bitmap(scale), frame, opacity);
}

void Canvas::drawBitmap(const Bitmap& bitmap, const Rect& frame, double opacity) {
    if (frame.isEmpty() || opacity <= 0) return;
    cairo_save(context_);
    cairo_translate(context_, frame.x(), frame.y());
    cairo_scale(context_, frame.width() / bitmap.width(), frame.height() / bitmap.height());
    cairo_set_source_surface(context_, bitmap.surface(), 0, 0);
    cairo_pattern_t* pattern = cairo_get_source(context_);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_GOOD);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairo_new_path(context_);
    cairo_rectangle(context_, 0, 0, bitmap.width(), bitmap.height());
    cairo_clip(context_);
    cairo_paint_with_alpha(context_, std::min(opacity, 1.0));
    cairo_restore(context_);
}

void Canvas::drawGroup(double opacity, const std::function<void(Canvas&)>& content) {
    cairo_push_group(context_);
    content(*this);
    cairo_pop_group_to_source(context_);
    cairo_paint_with_alpha(context_, std::clamp(opacity, 0.0, 1.0));
}

void Canvas::drawWithShadow(const Shadow& shadow, const std::function<void(Canvas&)>& content) {
    if (shadow.color.alpha <= 0) {
        content(*this);
        return;
    }
    // The content is recorded once in device space, then played back twice: as the shadow's
    // mask and as itself.
    SurfacePointer recording(cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, nullptr));
    {
        ContextPointer recorder(cairo_create(recording.get()));
        cairo_matrix_t matrix;
        cairo_get_matrix(context_, &matrix);
        cairo_set_matrix(recorder.get(), &matrix);
        Canvas canvas(recorder.get());
        content(canvas);
    }
    double inkX, inkY, inkWidth, inkHeight;
    cairo_recording_surface_ink_extents(recording.get(), &inkX, &inkY, &inkWidth, &inkHeight);
    if (inkWidth < 0 || inkHeight < 0) {
        // Content drawn through a group is unbounded to cairo: its ink is where the clip lets
        // it show.
        const Rect clip = deviceClipExtents(context_);
        inkX = clip.x();
        inkY = clip.y();
        inkWidth = clip.width();
        inkHeight = clip.height();
    }
    if (inkWidth <= 0 || inkHeight <= 0) return;

    double offsetX = shadow.offset.x, offsetY = shadow.offset.y;
    cairo_user_to_device_distance(context_, &offsetX, &offsetY);
    const double sigma = std::max(0.0, shadow.radius) / 2 * pixelScale();
    const double margin = std::ceil(3 * sigma) + 1;

    // The mask needs the ink with room for the blur, only as far as it can reach the clip.
    const Rect visible = deviceClipExtents(context_).offsetBy(-offsetX, -offsetY).insetBy(-margin, -margin);
    const Rect region =
        outwardToPixels(Rect{inkX, inkY, inkWidth, inkHeight}.insetBy(-margin, -margin).intersection(visible));
    if (!region.isEmpty()) {
        SurfacePointer mask(cairo_image_surface_create(CAIRO_FORMAT_A8, static_cast<int>(region.width()),
                                                       static_cast<int>(region.height())));
        {
            ContextPointer maskContext(cairo_create(mask.get()));
            cairo_set_source_surface(maskContext.get(), recording.get(), -region.x(), -region.y());
            cairo_paint(maskContext.get());
        }
        cairo_surface_flush(mask.get());
        detail::blurAlpha(cairo_image_surface_get_data(mask.get()), cairo_image_surface_get_width(mask.get()),
                          cairo_image_surface_get_height(mask.get()), cairo_image_surface_get_stride(mask.get()),
                          sigma);
        cairo_surface_mark_dirty(mask.get());

        cairo_save(context_);
        cairo_identity_matrix(context_);
        detail::setSourceColor(context_, shadow.color);
        cairo_mask_surface(context_, mask.get(), region.x() + offsetX, region.y() + offsetY);
        cairo_restore(context_);
    }

    // Only the ink is played back: painting the whole recording would composite the whole clip.
    const Rect ink = outwardToPixels(Rect{inkX, inkY, inkWidth, inkHeight});
    cairo_save(context_);
    cairo_identity_matrix(context_);
    cairo_set_source_surface(context_, recording.get(), 0, 0);
    cairo_rectangle(context_, ink.x(), ink.y(), ink.width(), ink.height());
    cairo_fill(context_);
    cairo_restore(context_);
}

}  // namespace graphics
