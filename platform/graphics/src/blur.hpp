#pragma once

#include <cstdint>

namespace graphics::detail {

// Blurs an 8-bit alpha image in place with three box blurs in each direction, which together
// come close to a Gaussian of standard deviation `sigma` pixels. Outside the image is
// transparent.
void blurAlpha(std::uint8_t* pixels, int width, int height, int stride, double sigma);
// How many pixels away from a pixel blurAlpha() with `sigma` can still change a value.
int blurReach(double sigma);

// Enlarges an 8-bit alpha image `factor` times with linear interpolation between the centres of
// its pixels (edges held): `target` is `targetWidth` × `targetHeight`, at most the source's size
// times `factor`.
void enlargeAlpha(const std::uint8_t* source, int sourceWidth, int sourceHeight, int sourceStride,
                  std::uint8_t* target, int targetWidth, int targetHeight, int targetStride, int factor);

}  // namespace graphics::detail
