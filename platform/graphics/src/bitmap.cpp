/*
 * Wraps one cairo ARGB32 image surface that each Bitmap owns alone: the constructors create or
 * adopt it, the destructor and move assignment destroy it, and a move leaves the moved-from bitmap
 * holding null. Pixels are premultiplied 32-bit words in native byte order, the layout of cairo's
 * ARGB32. pixel() undoes the premultiplication, and fill() replaces every pixel. data() flushes
 * pending cairo drawing before handing out the memory, and code that writes through it must call
 * markDirty() before cairo draws on the surface again.
 */
#include "graphics/bitmap.hpp"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>

#include "graphics/error.hpp"

namespace graphics {

Bitmap::Bitmap(int width, int height) {
    if (width <= 0 || height <= 0) {
        throw std::invalid_argument("a bitmap needs a positive size, not " + std::to_string(width) + "x" +
                                    std::to_string(height));
    }
    // cairo reports a failed creation through an error surface rather than null, so the status is
    // checked and that surface is still destroyed.
    surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface_);
        surface_ = nullptr;
        throw std::bad_alloc();
    }
}

// Takes ownership even when it throws: a surface of the wrong type or format is destroyed before
// the exception, so the caller must not destroy it again.
Bitmap::Bitmap(cairo_surface_t* adoptedSurface) : surface_(adoptedSurface) {
    if (surface_ == nullptr || cairo_surface_get_type(surface_) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_format(surface_) != CAIRO_FORMAT_ARGB32) {
        if (surface_ != nullptr) cairo_surface_destroy(surface_);
        surface_ = nullptr;
        throw std::invalid_argument("a bitmap takes an ARGB32 image surface");
    }
}

Bitmap::~Bitmap() {
    if (surface_ != nullptr) cairo_surface_destroy(surface_);
}

Bitmap::Bitmap(Bitmap&& other) noexcept : surface_(std::exchange(other.surface_, nullptr)) {}

Bitmap& Bitmap::operator=(Bitmap&& other) noexcept {
    // Without this check, x = std::move(x) would destroy the surface and then keep the dangling
    // pointer.
    if (this != &other) {
        if (surface_ != nullptr) cairo_surface_destroy(surface_);
        surface_ = std::exchange(other.surface_, nullptr);
    }
    return *this;
}

Bitmap Bitmap::readPNG(const std::filesystem::path& path) {
    std::error_code error;
    // The error_code overload turns a permission or path error into the not-found error instead of
    // a std::filesystem_error.
    if (!std::filesystem::is_regular_file(path, error)) {
        throw GraphicsError(GraphicsError::fileNotFound, "No image file at " + path.string());
    }
    // A failed load also comes back as an error surface, which must be destroyed too.
    cairo_surface_t* loaded = cairo_image_surface_create_from_png(path.c_str());
    const cairo_status_t status = cairo_surface_status(loaded);
    if (status != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(loaded);
        throw GraphicsError(GraphicsError::unreadableFile,
                            "Cannot read the PNG image " + path.string() + ": " + cairo_status_to_string(status));
    }
    // Adopted as is; the adopting constructor now owns it.
    if (cairo_image_surface_get_format(loaded) == CAIRO_FORMAT_ARGB32) return Bitmap(loaded);

    // Opaque or grey images come in other formats; every bitmap here is ARGB32.
    Bitmap converted(cairo_image_surface_get_width(loaded), cairo_image_surface_get_height(loaded));
    cairo_t* context = cairo_create(converted.surface_);
    cairo_set_source_surface(context, loaded, 0, 0);
    // SOURCE copies the loaded pixels, alpha included, instead of blending them over the new
    // surface.
    cairo_set_operator(context, CAIRO_OPERATOR_SOURCE);
    cairo_paint(context);
    cairo_destroy(context);
    cairo_surface_destroy(loaded);
    return converted;
}

void Bitmap::writePNG(const std::filesystem::path& path) const {
    // Flushing makes drawing still pending in cairo reach the pixels that get written.
    cairo_surface_flush(surface_);
    const cairo_status_t status = cairo_surface_write_to_png(surface_, path.c_str());
    if (status != CAIRO_STATUS_SUCCESS) {
        throw GraphicsError(GraphicsError::writeFailed,
                            "Cannot write the PNG image " + path.string() + ": " + cairo_status_to_string(status));
    }
}

int Bitmap::width() const { return cairo_image_surface_get_width(surface_); }
int Bitmap::height() const { return cairo_image_surface_get_height(surface_); }
int Bitmap::stride() const { return cairo_image_surface_get_stride(surface_); }

std::uint8_t* Bitmap::data() {
    cairo_surface_flush(surface_);
    return cairo_image_surface_get_data(surface_);
}

const std::uint8_t* Bitmap::data() const {
    cairo_surface_flush(surface_);
    return cairo_image_surface_get_data(surface_);
}

void Bitmap::markDirty() { cairo_surface_mark_dirty(surface_); }

Color Bitmap::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width() || y >= height()) {
        throw std::out_of_range("pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") lies outside the bitmap");
    }
    std::uint32_t word;
    // One native-endian word: alpha in the top byte, then premultiplied red, green and blue.
    std::memcpy(&word, data() + y * stride() + x * 4, sizeof word);
    const double alpha = ((word >> 24) & 0xff) / 255.0;
    // At zero alpha the colour bytes carry nothing, so the pixel is plain clear.
    if (alpha == 0) return Color::clear();
    // Dividing by alpha undoes the premultiplication, and the clamp absorbs rounding. For example,
    // alpha 0x80 (0.502) with a red byte of 0x40 gives red 64/255/0.502 ≈ 0.5.
    auto channel = [&](int shift) { return std::min(1.0, ((word >> shift) & 0xff) / 255.0 / alpha); };
    return {channel(16), channel(8), channel(0), alpha};
}

void Bitmap::fill(Color color) {
    cairo_t* context = cairo_create(surface_);
    // SOURCE replaces each pixel, so a translucent colour leaves translucent pixels instead of
    // blending over the old ones.
    cairo_set_operator(context, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(context, color.red, color.green, color.blue, color.alpha);
    cairo_paint(context);
    cairo_destroy(context);
}

}  // namespace graphics
