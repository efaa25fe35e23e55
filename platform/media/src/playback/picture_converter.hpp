#pragma once

#include <memory>

#include "../capture/ffmpeg.hpp"
#include "graphics/bitmap.hpp"

namespace media::playback {

// A picture's size in pixels; zero or less: none given.
struct PixelSize {
    int width = 0;
    int height = 0;
    bool operator==(const PixelSize&) const = default;
};

// Turns decoded pictures into upright bitmaps for the screen.
class PictureConverter {
public:
    // `rotation`: the clockwise turn (0, 90, 180 or 270 degrees) that makes the picture upright.
    // `drawnAt`: the size the screen draws the upright picture at; a smaller picture is made that
    // size (keeping its shape), so the screen need not scale it down. Never larger than the frame.
    std::shared_ptr<const graphics::Bitmap> upright(const AVFrame& frame, int rotation, PixelSize drawnAt = {});

private:
    capture::ScalerPtr scaler_;
};

}  // namespace media::playback
