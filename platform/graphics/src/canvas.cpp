#include "graphics/canvas.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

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

// Grows a rectangle of whole pixels so that its origin lies on a grid of `step` pixels.
Rect alignedOutward(const Rect& rect, int step) {
    if (step <= 1 || rect.isEmpty()) return rect;
    const double left = std::floor(rect.minX() / step) * step, top = std::floor(rect.minY() / step) * step;
    return {left, top, rect.maxX() - left, rect.maxY() - top};
}

// A cleared picture for the work of a shadow: the content drawn once, and the blurred mask at
// full size. Its memory is kept for the next shadow of the same size on this thread, so a shadow
// drawn at every frame does not map and fault in fresh memory at every frame; a shadow drawn
// inside shadowed content gets pictures of its own.
class ScratchPicture {
public:
    ScratchPicture(cairo_format_t format, int width, int height) : level_(depth_++) {
        std::vector<SurfacePointer>& kept = format == CAIRO_FORMAT_A8 ? keptMasks_ : keptPictures_;
        if (kept.size() <= level_) kept.resize(level_ + 1);
        SurfacePointer& picture = kept[level_];
        if (!picture || cairo_image_surface_get_width(picture.get()) != width ||
            cairo_image_surface_get_height(picture.get()) != height) {
            picture.reset(cairo_image_surface_create(format, width, height));
        } else {
            ContextPointer eraser(cairo_create(picture.get()));
            cairo_set_operator(eraser.get(), CAIRO_OPERATOR_CLEAR);
            cairo_paint(eraser.get());
        }
        surface_ = picture.get();
    }
    ~ScratchPicture() { --depth_; }
    ScratchPicture(const ScratchPicture&) = delete;
    ScratchPicture& operator=(const ScratchPicture&) = delete;

    cairo_surface_t* surface() const { return surface_; }

private:
    static thread_local std::vector<SurfacePointer> keptPictures_;
    static thread_local std::vector<SurfacePointer> keptMasks_;
    static thread_local std::size_t depth_;
    std::size_t level_;
    cairo_surface_t* surface_ = nullptr;
};

thread_local std::vector<SurfacePointer> ScratchPicture::keptPictures_;
thread_local std::vector<SurfacePointer> ScratchPicture::keptMasks_;
thread_local std::size_t ScratchPicture::depth_ = 0;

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

void Canvas::clipToPixels(const std::vector<Rect>& rects) {
    cairo_matrix_t matrix;
    cairo_get_matrix(context_, &matrix);
    cairo_identity_matrix(context_);
    cairo_new_path(context_);
    for (const Rect& rect : rects) {
        const Rect pixels = outwardToPixels(rect);
        if (!pixels.isEmpty()) cairo_rectangle(context_, pixels.x(), pixels.y(), pixels.width(), pixels.height());
    }
    cairo_clip(context_);
    cairo_set_matrix(context_, &matrix);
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
    if (opacity >= 1) {
        // Laid over at full opacity, a layer looks exactly like its content drawn in place
        // (painting over is associative): the screen-sized layer is not worth making.
        content(*this);
        return;
    }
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
    // The content is recorded in device space to learn where its ink lies, drawn once into a
    // picture of that region, and the picture serves twice: its coverage blurred as the
    // shadow, then itself.
    SurfacePointer recording(cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, nullptr));
    {
        ContextPointer recorder(cairo_create(recording.get()));
        cairo_matrix_t matrix;
        cairo_get_matrix(context_, &matrix);
        cairo_set_matrix(recorder.get(), &matrix);
        Canvas canvas(recorder.get());
        content(canvas);
    }
    const Rect clip = deviceClipExtents(context_);
    double inkX, inkY, inkWidth, inkHeight;
    cairo_recording_surface_ink_extents(recording.get(), &inkX, &inkY, &inkWidth, &inkHeight);
    // Content drawn through a group is unbounded to cairo: its ink is where the clip lets it show.
    const Rect ink = inkWidth < 0 || inkHeight < 0 ? clip : Rect{inkX, inkY, inkWidth, inkHeight};
    if (ink.width() <= 0 || ink.height() <= 0) return;

    double offsetX = shadow.offset.x, offsetY = shadow.offset.y;
    cairo_user_to_device_distance(context_, &offsetX, &offsetY);
    const double sigma = std::max(0.0, shadow.radius) / 2 * pixelScale();
    // A wide blur is made at a fraction of the resolution and stretched back smoothly: it
    // looks the same and costs a fraction of the work. Narrow blurs keep every pixel.
    const int reduction = std::clamp(static_cast<int>(sigma / 4), 1, 8);
    // How far ink casts its blurred shadow, the stretching back included: the picture holds
    // every pixel of ink whose shadow can reach what shows.
    const double margin = (detail::blurReach(sigma / reduction) + 1) * reduction + 1;

    // The picture needs the ink that shows, and the ink whose blurred shadow can reach the clip.
    const Rect shown = ink.intersection(clip);
    const Rect casting = ink.insetBy(-margin, -margin)
                             .intersection(clip.offsetBy(-offsetX, -offsetY).insetBy(-margin, -margin));
    // The reduced picture's pixels lie on a grid fixed on the surface, so that a part of the
    // surface drawn on its own (a smaller clip) gets exactly the shadow a whole drawing gives it.
    const Rect region = alignedOutward(outwardToPixels(shown.isEmpty() ? casting
                                                       : casting.isEmpty() ? shown
                                                                           : shown.unionWith(casting)),
                                       reduction);
    if (region.isEmpty()) return;
    const int width = static_cast<int>(region.width()), height = static_cast<int>(region.height());

    ScratchPicture picture(CAIRO_FORMAT_ARGB32, width, height);
    {
        ContextPointer painter(cairo_create(picture.surface()));
        cairo_set_source_surface(painter.get(), recording.get(), -region.x(), -region.y());
        cairo_paint(painter.get());
    }

    if (!casting.isEmpty()) {
        SurfacePointer mask(cairo_image_surface_create(CAIRO_FORMAT_A8, (width + reduction - 1) / reduction,
                                                       (height + reduction - 1) / reduction));
        {
            ContextPointer maskContext(cairo_create(mask.get()));
            cairo_scale(maskContext.get(), 1.0 / reduction, 1.0 / reduction);
            cairo_set_source_surface(maskContext.get(), picture.surface(), 0, 0);
            // Sampling is enough: the blur that follows is wider than the pixels it skips.
            cairo_pattern_set_filter(cairo_get_source(maskContext.get()), CAIRO_FILTER_BILINEAR);
            cairo_paint(maskContext.get());
        }
        cairo_surface_flush(mask.get());
        detail::blurAlpha(cairo_image_surface_get_data(mask.get()), cairo_image_surface_get_width(mask.get()),
                          cairo_image_surface_get_height(mask.get()), cairo_image_surface_get_stride(mask.get()),
                          sigma / reduction);
        cairo_surface_mark_dirty(mask.get());

        cairo_save(context_);
        cairo_identity_matrix(context_);
        detail::setSourceColor(context_, shadow.color);
        if (reduction == 1) {
            cairo_mask_surface(context_, mask.get(), region.x() + offsetX, region.y() + offsetY);
        } else {
            // Enlarged here rather than by cairo, whose smooth scaling of a mask is slow.
            ScratchPicture enlarged(CAIRO_FORMAT_A8, width, height);
            cairo_surface_flush(enlarged.surface());
            detail::enlargeAlpha(cairo_image_surface_get_data(mask.get()), cairo_image_surface_get_width(mask.get()),
                                 cairo_image_surface_get_height(mask.get()), cairo_image_surface_get_stride(mask.get()),
                                 cairo_image_surface_get_data(enlarged.surface()), width, height,
                                 cairo_image_surface_get_stride(enlarged.surface()), reduction);
            cairo_surface_mark_dirty(enlarged.surface());
            cairo_mask_surface(context_, enlarged.surface(), region.x() + offsetX, region.y() + offsetY);
        }
        cairo_restore(context_);
    }

    if (!shown.isEmpty()) {
        const Rect inkPixels = outwardToPixels(shown);
        cairo_save(context_);
        cairo_identity_matrix(context_);
        cairo_set_source_surface(context_, picture.surface(), region.x(), region.y());
        cairo_rectangle(context_, inkPixels.x(), inkPixels.y(), inkPixels.width(), inkPixels.height());
        cairo_fill(context_);
        cairo_restore(context_);
    }
}

}  // namespace graphics
