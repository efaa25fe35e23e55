#pragma once

#include <cstdint>

namespace graphics::detail {

// Blurs an 8-bit alpha image in place with three box blurs in each direction, which together
// come close to a Gaussian of standard deviation `sigma` pixels. Outside the image is
// transparent.
void blurAlpha(std::uint8_t* pixels, int width, int height, int stride, double sigma);

}  // namespace graphics::detail
