#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

#include "foundation/bundle.hpp"
#include "graphics/bitmap.hpp"
#include "graphics/geometry.hpp"

namespace graphics {

// A picture with a size in points: a bitmap with its scale, or an SVG document. Copies share
// the same picture; an Image can be used from any thread.
class Image {
public:
    // A bitmap shown at `scale` pixels per point.
    explicit Image(std::shared_ptr<const Bitmap> bitmap, double scale = 1);

    // Reads a PNG or SVG file, chosen by its extension (".svg" is SVG, anything else PNG).
    // A PNG whose name ends in "@2x" or "@3x" (before the extension) has that many pixels per
    // point. A missing or broken file is logged and thrown as GraphicsError.
    static Image fromFile(const std::filesystem::path& path);

    // Finds an image of the bundle by name: the name as a full file name, else "<name>.svg",
    // "<name>@3x.png", "<name>@2x.png" and "<name>.png", the first that exists. Each name is
    // looked up once and the image shared; a missing or broken image is logged that once and
    // gives nothing.
    static std::optional<Image> named(std::string_view name,
                                      const foundation::Bundle& bundle = foundation::Bundle::main());

    // The size in points: the pixel size divided by the scale for bitmaps, the document size
    // for SVG.
    Size size() const;
    // Pixels per point of the picture as read (1 for SVG).
    double scale() const;
    bool isVector() const;

    // The picture as a bitmap of round(size × scale) pixels (at least one in each direction).
    // The bitmap as read when the scale is its own; otherwise resampled or, for SVG, rendered.
    std::shared_ptr<const Bitmap> bitmap(double scale) const;
    // The bitmap at the image's own scale.
    std::shared_ptr<const Bitmap> bitmap() const { return bitmap(scale()); }

    bool operator==(const Image& other) const { return source_ == other.source_; }

    class Source;

private:
    explicit Image(std::shared_ptr<const Source> source);
    std::shared_ptr<const Source> source_;
};

}  // namespace graphics
