/*
 * A decoded frame is turned into an upright BGRA bitmap. First the frame is scaled to a smaller
 * size when the screen draws it smaller, through the scaler that PictureConverter keeps in scaler_
 * across calls. The bitmap is then turned pixel by pixel when a rotation is given.
 */
#include "picture_converter.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

namespace media::playback {

namespace {

// `source` turned clockwise by `rotation` degrees.
graphics::Bitmap turned(const graphics::Bitmap& source, int rotation) {
    const int width = source.width();
    const int height = source.height();
    const bool quarter = rotation == 90 || rotation == 270;
    graphics::Bitmap result(quarter ? height : width, quarter ? width : height);
    // Strides are in bytes, so dividing by 4 gives the number of 32-bit BGRA pixels per row,
    // padding included.
    const int sourceStride = source.stride() / 4;
    const int resultStride = result.stride() / 4;
    const auto* from = reinterpret_cast<const std::uint32_t*>(source.data());
    auto* to = reinterpret_cast<std::uint32_t*>(result.data());
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            int tx = x;
            int ty = y;
            // At 90 degrees, source (x, y) goes to column height-1-y, row x. In a 4×2 source,
            // pixel (0,0) lands at (1,0) of the 2×4 result: top-left becomes top-right.
            if (rotation == 90) {
                tx = height - 1 - y;
                ty = x;
            } else if (rotation == 180) {
                tx = width - 1 - x;
                ty = height - 1 - y;
            } else if (rotation == 270) {
                tx = y;
                ty = width - 1 - x;
            }
            to[ty * resultStride + tx] = from[y * sourceStride + x];
        }
    }
    // The pixels were written directly through data(), so the bitmap is marked changed.
    result.markDirty();
    return result;
}

// The size to convert `frame` to, before it is turned: the frame's own, or smaller to be drawn
// at `drawnAt` (given for the upright picture), the frame's shape kept.
PixelSize convertedSize(const AVFrame& frame, int rotation, PixelSize drawnAt) {
    const PixelSize own{frame.width, frame.height};
    if (drawnAt.width <= 0 || drawnAt.height <= 0) return own;
    // drawnAt describes the upright picture, so for a quarter turn it is swapped to match the
    // unturned frame.
    if (rotation == 90 || rotation == 270) std::swap(drawnAt.width, drawnAt.height);
    // The larger ratio keeps the picture covering both drawn sides. A 1920×1080 frame drawn at
    // 960×270 gives ratios 0.5 and 0.25, so 0.5 is used and the result is 960×540. A ratio of 1 or
    // more keeps the frame's own size.
    const double scale = std::max(static_cast<double>(drawnAt.width) / frame.width,
                                  static_cast<double>(drawnAt.height) / frame.height);
    if (scale >= 1) return own;
    // Each side is at least one pixel, even for tiny drawn sizes.
    return {std::max(1, static_cast<int>(std::lround(frame.width * scale))),
            std::max(1, static_cast<int>(std::lround(frame.height * scale)))};
}

}  // namespace

std::shared_ptr<const graphics::Bitmap> PictureConverter::upright(const AVFrame& frame, int rotation,
                                                                  PixelSize drawnAt) {
    // Empty frames give no bitmap, as does a frame for which no converter can be made.
    if (frame.width <= 0 || frame.height <= 0) return nullptr;
    const PixelSize size = convertedSize(frame, rotation, drawnAt);
    SwsContext* converter = capture::bgraConverter(scaler_, frame, size.width, size.height);
    if (!converter) return nullptr;
    graphics::Bitmap picture(size.width, size.height);
    capture::convertToBGRA(converter, frame, picture.data(), picture.stride(), size.width, size.height);
    picture.markDirty();
    if (rotation == 0) return std::make_shared<const graphics::Bitmap>(std::move(picture));
    return std::make_shared<const graphics::Bitmap>(turned(picture, rotation));
}

}  // namespace media::playback
