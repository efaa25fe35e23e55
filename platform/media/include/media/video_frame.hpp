#pragma once

#include <cstdint>
#include <vector>

namespace media {

// One picture for the screen: 32-bit pixels, blue, green, red, alpha in memory order (cairo's
// ARGB32 on a little-endian machine), opaque, rows `stride` bytes apart.
struct VideoFrame {
    int width = 0;
    int height = 0;
    int stride = 0;
    std::vector<std::uint8_t> pixels;
};

}  // namespace media
