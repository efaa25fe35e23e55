#pragma once

#include <cstdint>
#include <filesystem>

#include <cairo.h>

#include "graphics/color.hpp"

namespace graphics {

// A picture in memory: width × height pixels in cairo's ARGB32 format (32-bit native-endian
// words, alpha in the high byte, colour premultiplied by alpha). A canvas can draw into it,
// and it can be drawn, written to PNG or filled by other code through data().
class Bitmap {
public:
    // A transparent bitmap. Throws std::invalid_argument for a size that is not positive.
    Bitmap(int width, int height);
    // Takes over a reference to an ARGB32 image surface.
    explicit Bitmap(cairo_surface_t* adoptedSurface);
    ~Bitmap();
    Bitmap(Bitmap&& other) noexcept;
    Bitmap& operator=(Bitmap&& other) noexcept;
    Bitmap(const Bitmap&) = delete;
    Bitmap& operator=(const Bitmap&) = delete;

    // Reads a PNG file. Throws GraphicsError when it is missing or cannot be decoded.
    static Bitmap readPNG(const std::filesystem::path& path);
    // Writes a PNG file. Throws GraphicsError when it cannot be written.
    void writePNG(const std::filesystem::path& path) const;

    int width() const;
    int height() const;
    int stride() const;  // bytes per row
    std::uint8_t* data();
    const std::uint8_t* data() const;
    // Call after writing pixels through data(), so that cached copies are refreshed.
    void markDirty();

    // The colour of one pixel with its alpha taken out again (straight components).
    Color pixel(int x, int y) const;
    // Sets every pixel to `color`.
    void fill(Color color);

    cairo_surface_t* surface() const { return surface_; }

private:
    cairo_surface_t* surface_ = nullptr;
};

}  // namespace graphics
