#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <cairo.h>

#include "graphics/bitmap.hpp"
#include "graphics/geometry.hpp"
#include "graphics/paint.hpp"
#include "graphics/path.hpp"
#include "graphics/shadow.hpp"
#include "graphics/stroke.hpp"

namespace graphics {

class Image;

// Drawing on a cairo surface: an image surface (a Bitmap) or a window's texture. Coordinates
// are points with y growing downwards; a fresh canvas maps one point to one pixel until it
// is scaled. Not thread-safe: one thread draws on a canvas at a time.
class Canvas {
public:
    // Draws into `target`, which must outlive the canvas.
    explicit Canvas(Bitmap& target);
    // Draws through a context the caller owns (for example a window's); the canvas keeps its
    // own reference to it.
    explicit Canvas(cairo_t* context);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    cairo_t* context() const { return context_; }

    // The transform, the clip and the drawing state are saved and restored in pairs.
    void save();
    void restore();

    void translate(double dx, double dy);
    void scale(double sx, double sy);
    void rotate(double radians);
    void concatenate(const AffineTransform& transform);
    // From the current coordinates to the surface's pixels.
    AffineTransform transform() const;
    // Pixels per point along the larger axis of the current transform.
    double pixelScale() const;

    // Further drawing shows only inside `path` (intersected with the current clip).
    void clip(const Path& path, FillRule rule = FillRule::nonZero);
    void clip(const Rect& rect);
    // Further drawing shows only inside these rectangles of the surface's pixels (whole pixels:
    // a fraction counts as the whole pixel), whatever the current transform.
    void clipToPixels(const std::vector<Rect>& rects);

    // Fills with `paint`. Gradients are placed in `paintFrame`, by default the path's bounds.
    void fill(const Path& path, const Paint& paint, FillRule rule = FillRule::nonZero,
              std::optional<Rect> paintFrame = std::nullopt);
    void stroke(const Path& path, const Paint& paint, const StrokeStyle& style,
                std::optional<Rect> paintFrame = std::nullopt);
    // Paints `color` over everything inside the clip, replacing what was there.
    void clear(Color color = Color::clear());

    // Stretches the image over `frame`: a bitmap is resampled, an SVG document is rendered at
    // the resolution the frame has on the surface.
    void drawImage(const Image& image, const Rect& frame, double opacity = 1);
    void drawBitmap(const Bitmap& bitmap, const Rect& frame, double opacity = 1);

    // Draws `content` as one layer, then lays it over what is below with `opacity`.
    void drawGroup(double opacity, const std::function<void(Canvas&)>& content);
    // Draws what `content` draws together with the shadow it casts.
    void drawWithShadow(const Shadow& shadow, const std::function<void(Canvas&)>& content);

private:
    cairo_t* context_ = nullptr;
};

// Saves a canvas's state and restores it when it goes out of scope.
class CanvasStateSaver {
public:
    explicit CanvasStateSaver(Canvas& canvas) : canvas_(canvas) { canvas_.save(); }
    ~CanvasStateSaver() { canvas_.restore(); }
    CanvasStateSaver(const CanvasStateSaver&) = delete;
    CanvasStateSaver& operator=(const CanvasStateSaver&) = delete;

private:
    Canvas& canvas_;
};

}  // namespace graphics
