#pragma once

#include <memory>

#include "../capture/ffmpeg.hpp"
#include "graphics/bitmap.hpp"

namespace media::playback {

// Turns decoded pictures into upright bitmaps for the screen.
class PictureConverter {
public:
    // `rotation`: the clockwise turn (0, 90, 180 or 270 degrees) that makes the picture upright.
    std::shared_ptr<const graphics::Bitmap> upright(const AVFrame& frame, int rotation);

private:
    capture::ScalerPtr scaler_;
};

}  // namespace media::playback
