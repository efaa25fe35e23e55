/*
 * Works on alpha planes of one byte per pixel, with rows addressed through a stride. blurAlpha
 * approximates a Gaussian blur in place with three box blurs, each run across every row and then
 * down every column. blurReach gives how far that blur spreads, taken from the same box widths.
 * enlargeAlpha scales a plane up by an integer factor with bilinear interpolation in fixed-point
 * 256ths.
 */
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
    // The box width whose three passes together would have the Gaussian's variance.
    const double ideal = std::sqrt(12 * sigma * sigma / passes + 1);
    int lower = static_cast<int>(std::floor(ideal));
    // Box widths must be odd so each box is centred on its pixel.
    if (lower % 2 == 0) --lower;
    lower = std::max(lower, 1);
    const int upper = lower + 2;
    // This is how many passes use `lower` so that the total variance comes closest to sigma
    // squared. For sigma 2: ideal √17 ≈ 4.12, so lower is 3 and upper 5; the count is (48 − 27 −
    // 36 − 9) / (−16) = 1.5, which rounds to 2, giving widths {3, 3, 5}.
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
    // This is the window for sample 0: samples before the start count as zero, and the min keeps
    // short lines in range.
    for (int i = 0; i <= std::min(radius, count - 1); ++i) sum += source[i];
    for (int i = 0; i < count; ++i) {
        // The sum is always divided by the full width, so near the ends the missing samples act as
        // transparent and the edge fades; adding width / 2 rounds. For radius 1, {0, 255, 0}
        // becomes {85, 85, 85}.
        target[i] = static_cast<std::uint8_t>((sum + width / 2) / width);
        const int entering = i + radius + 1;
        const int leaving = i - radius;
        if (entering < count) sum += source[entering];
        if (leaving >= 0) sum -= source[leaving];
    }
}

}  // namespace

int blurReach(double sigma) {
    if (sigma <= 0) return 0;
    int reach = 0;
    // The sum of the three box radii, 1 + 1 + 2 = 4 for sigma 2; 0 means no spread.
    for (int boxWidth : boxWidths(sigma)) reach += (boxWidth - 1) / 2;
    return reach;
}

void blurAlpha(std::uint8_t* pixels, int width, int height, int stride, double sigma) {
    if (sigma <= 0 || width <= 0 || height <= 0) return;
    const std::size_t longest = static_cast<std::size_t>(std::max(width, height));
    // The scratch lines are long enough for a row or a column.
    std::vector<std::uint8_t> line(longest), blurred(longest);
    for (int boxWidth : boxWidths(sigma)) {
        const int radius = (boxWidth - 1) / 2;
        // A box of width 1 leaves the plane unchanged.
        if (radius == 0) continue;
        for (int y = 0; y < height; ++y) {
            std::uint8_t* row = pixels + static_cast<std::ptrdiff_t>(y) * stride;
            // boxLine still reads samples after it has overwritten earlier positions of the same
            // line, so the row is copied out first and blurred back into place.
            std::copy(row, row + width, line.begin());
            boxLine(line.data(), row, width, radius);
        }
        for (int x = 0; x < width; ++x) {
            // Columns are strided, so each is gathered into a line, blurred into a second buffer
            // and scattered back.
            for (int y = 0; y < height; ++y) line[y] = pixels[static_cast<std::ptrdiff_t>(y) * stride + x];
            boxLine(line.data(), blurred.data(), height, radius);
            for (int y = 0; y < height; ++y) pixels[static_cast<std::ptrdiff_t>(y) * stride + x] = blurred[y];
        }
    }
}

namespace {

// Where a target pixel's centre falls between two source pixels: the left one and the weight of
// the right one, in 256ths.
struct Sample {
    int first = 0;
    int second = 0;
    int weight = 0;
};

// Maps target pixel centre i + 0.5 into source pixel coordinates. With factor 2: i = 0 gives
// −0.25, whose first −1 clamps to 0, so the edge pixel repeats; i = 1 gives 0.25 (first 0, weight
// 64); i = 2 gives 0.75 (first 0, weight 192).
std::vector<Sample> samples(int targetCount, int sourceCount, int factor) {
    std::vector<Sample> result(static_cast<std::size_t>(targetCount));
    for (int i = 0; i < targetCount; ++i) {
        const double position = (i + 0.5) / factor - 0.5;
        const int first = static_cast<int>(std::floor(position));
        const int weight = static_cast<int>(std::lround((position - first) * 256));
        // Clamping both neighbours keeps reads inside the row or column and repeats the edge
        // pixels.
        result[i] = {std::clamp(first, 0, sourceCount - 1), std::clamp(first + 1, 0, sourceCount - 1), weight};
    }
    return result;
}

}  // namespace

void enlargeAlpha(const std::uint8_t* source, int sourceWidth, int sourceHeight, int sourceStride,
                  std::uint8_t* target, int targetWidth, int targetHeight, int targetStride, int factor) {
    if (sourceWidth <= 0 || sourceHeight <= 0 || targetWidth <= 0 || targetHeight <= 0 || factor <= 0) return;
    const auto columns = samples(targetWidth, sourceWidth, factor);
    const auto rows = samples(targetHeight, sourceHeight, factor);
    // Each source row widened once, in 256ths; two of them serve every target row between them.
    std::vector<std::vector<std::uint16_t>> widened(static_cast<std::size_t>(sourceHeight));
    // An empty line marks a row not yet widened, so each source row is widened at most once.
    // Values reach at most 255 × 256 = 65280, which fits 16 bits.
    auto widenedRow = [&](int row) -> const std::vector<std::uint16_t>& {
        auto& line = widened[static_cast<std::size_t>(row)];
        if (line.empty()) {
            line.resize(static_cast<std::size_t>(targetWidth));
            const std::uint8_t* pixels = source + static_cast<std::ptrdiff_t>(row) * sourceStride;
            for (int x = 0; x < targetWidth; ++x) {
                const Sample& sample = columns[x];
                line[x] = static_cast<std::uint16_t>(pixels[sample.first] * (256 - sample.weight) +
                                                     pixels[sample.second] * sample.weight);
            }
        }
        return line;
    };
    for (int y = 0; y < targetHeight; ++y) {
        const Sample& sample = rows[y];
        const auto& upper = widenedRow(sample.first);
        const auto& lower = widenedRow(sample.second);
        std::uint8_t* out = target + static_cast<std::ptrdiff_t>(y) * targetStride;
        const std::uint32_t lowerWeight = static_cast<std::uint32_t>(sample.weight);
        const std::uint32_t upperWeight = 256 - lowerWeight;
        for (int x = 0; x < targetWidth; ++x) {
            // Two 256th weights multiply into 65536ths, and adding 32768 rounds before the shift.
            // The largest sum, 65280 × 256 + 32768, fits 32 bits.
            out[x] = static_cast<std::uint8_t>((upper[x] * upperWeight + lower[x] * lowerWeight + 32768) >> 16);
        }
    }
}

}  // namespace graphics::detail
