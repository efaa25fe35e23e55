#include "blur.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace graphics::detail {

namespace {

// The widths of three box filters whose succession approximates a Gaussian of `sigma`.
std::array<int, 3> boxWidths(double sigma) {
    constexpr int passes = 3;
    const double ideal = std::sqrt(12 * sigma * sigma / passes + 1);
    int lower = static_cast<int>(std::floor(ideal));
    if (lower % 2 == 0) --lower;
    lower = std::max(lower, 1);
    const int upper = lower + 2;
    const double idealCount = (12 * sigma * sigma - passes * lower * lower - 4.0 * passes * lower - 3.0 * passes) /
                              (-4.0 * lower - 4);
    const int lowerCount = static_cast<int>(std::lround(idealCount));
    std::array<int, 3> widths{};
    for (int i = 0; i < passes; ++i) widths[i] = i < lowerCount ? lower : upper;
    return widths;
}

// One box blur of a line of `count` samples from `source` into `target`.
void boxLine(const std::uint8_t* source, std::uint8_t* target, int count, int radius) {
    const int width = 2 * radius + 1;
    int sum = 0;
    for (int i = 0; i <= std::min(radius, count - 1); ++i) sum += source[i];
    for (int i = 0; i < count; ++i) {
        target[i] = static_cast<std::uint8_t>((sum + width / 2) / width);
        const int entering = i + radius + 1;
        const int leaving = i - radius;
        if (entering < count) sum += source[entering];
        if (leaving >= 0) sum -= source[leaving];
    }
}

}  // namespace

void blurAlpha(std::uint8_t* pixels, int width, int height, int stride, double sigma) {
    if (sigma <= 0 || width <= 0 || height <= 0) return;
    const std::size_t longest = static_cast<std::size_t>(std::max(width, height));
    std::vector<std::uint8_t> line(longest), blurred(longest);
    for (int boxWidth : boxWidths(sigma)) {
        const int radius = (boxWidth - 1) / 2;
        if (radius == 0) continue;
        for (int y = 0; y < height; ++y) {
            std::uint8_t* row = pixels + static_cast<std::ptrdiff_t>(y) * stride;
            std::copy(row, row + width, line.begin());
            boxLine(line.data(), row, width, radius);
        }
        for (int x = 0; x < width; ++x) {
            for (int y = 0; y < height; ++y) line[y] = pixels[static_cast<std::ptrdiff_t>(y) * stride + x];
            boxLine(line.data(), blurred.data(), height, radius);
            for (int y = 0; y < height; ++y) pixels[static_cast<std::ptrdiff_t>(y) * stride + x] = blurred[y];
        }
    }
}

}  // namespace graphics::detail
