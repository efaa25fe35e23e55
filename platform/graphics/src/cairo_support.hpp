#pragma once

// Translations between the graphics layer's values and cairo's, shared by its sources.

#include <cairo.h>

#include "graphics/geometry.hpp"
#include "graphics/paint.hpp"
#include "graphics/path.hpp"

namespace graphics::detail {

inline cairo_matrix_t toCairo(const AffineTransform& t) { return {t.a, t.b, t.c, t.d, t.tx, t.ty}; }
inline AffineTransform fromCairo(const cairo_matrix_t& m) { return {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0}; }

// Replaces the context's current path by `path`.
void appendPath(cairo_t* context, const Path& path);
// Makes `paint`, placed in `frame`, the context's source.
void setSource(cairo_t* context, const Paint& paint, const Rect& frame);
void setSourceColor(cairo_t* context, Color color);

// Owns one cairo reference.
struct ContextDeleter {
    void operator()(cairo_t* context) const { cairo_destroy(context); }
};
struct SurfaceDeleter {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};

}  // namespace graphics::detail
