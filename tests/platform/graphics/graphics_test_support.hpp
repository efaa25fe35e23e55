/*
 * Helpers for the graphics tests. Printers let gtest show Color, Point and Rect in failure
 * messages, and colorNear compares colours with a tolerance. inkBounds finds the box of drawn
 * pixels, and fixture builds paths to fixture files. The printers sit in namespace graphics so
 * that argument-dependent lookup finds them for PrintToString.
 */
#pragma once

#include <cmath>
#include <filesystem>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "graphics/bitmap.hpp"
#include "graphics/color.hpp"
#include "graphics/geometry.hpp"
#include "test_support.hpp"

namespace graphics {

inline std::ostream& operator<<(std::ostream& out, const Color& c) {
    return out << "rgba(" << c.red << ", " << c.green << ", " << c.blue << ", " << c.alpha << ")";
}
inline std::ostream& operator<<(std::ostream& out, const Point& p) { return out << "(" << p.x << ", " << p.y << ")"; }
inline std::ostream& operator<<(std::ostream& out, const Rect& r) {
    return out << "[" << r.x() << ", " << r.y() << " " << r.width() << "x" << r.height() << "]";
}

}  // namespace graphics

namespace graphics::testing {

// Colours read back from 8-bit pixels match to about two steps of 255.
inline ::testing::AssertionResult colorNear(const Color& actual, const Color& expected, double tolerance = 0.02) {
    // Alpha is always compared. The colour channels are skipped when the expected alpha is 0, so
    // an expected clear pixel matches any colour whose alpha is within the tolerance.
    const bool near = std::abs(actual.alpha - expected.alpha) <= tolerance &&
                      (expected.alpha == 0 || (std::abs(actual.red - expected.red) <= tolerance &&
                                               std::abs(actual.green - expected.green) <= tolerance &&
                                               std::abs(actual.blue - expected.blue) <= tolerance));
    if (near) return ::testing::AssertionSuccess();
    ::testing::Message message;
    message << "actual " << ::testing::PrintToString(actual) << ", expected " << ::testing::PrintToString(expected);
    return ::testing::AssertionFailure() << message;
}

// The box of the pixels whose alpha exceeds `threshold`; empty when there are none.
inline Rect inkBounds(const Bitmap& bitmap, double threshold = 0.5) {
    // left and top start past the far edges and right and bottom start at −1, so the first pixel
    // over the threshold sets all four. right still below 0 afterwards means no pixel qualified.
    int left = bitmap.width(), top = bitmap.height(), right = -1, bottom = -1;
    for (int y = 0; y < bitmap.height(); ++y) {
        for (int x = 0; x < bitmap.width(); ++x) {
            if (bitmap.pixel(x, y).alpha <= threshold) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (right < 0) return {};
    // Both ends are inclusive, hence the +1: inked columns 3 to 5 give a width of 3.
    return {static_cast<double>(left), static_cast<double>(top), static_cast<double>(right - left + 1),
            static_cast<double>(bottom - top + 1)};
}

using foundation::testing::TemporaryDirectory;

inline std::filesystem::path fixture(const std::string& name) {
    // Fixture files are looked up under the folder named by the QUIMBEL_GRAPHICS_FIXTURES macro.
    return std::filesystem::path(QUIMBEL_GRAPHICS_FIXTURES) / name;
}

}  // namespace graphics::testing
