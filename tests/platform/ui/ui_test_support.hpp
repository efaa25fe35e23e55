/*
 * Lets gtest and ostreams print graphics::Rect, Point and Size, and adds rectNear, an assertion
 * that compares two rects field by field within a tolerance and prints both rects when it fails.
 */
#pragma once

#include <cmath>
#include <ostream>

#include <gtest/gtest.h>

#include "graphics/geometry.hpp"

namespace graphics {
// These printers sit in namespace graphics so that argument-dependent lookup finds them when gtest
// prints a Rect, Point or Size.
inline std::ostream& operator<<(std::ostream& out, const Rect& r) {
    return out << "[" << r.x() << ", " << r.y() << " " << r.width() << "x" << r.height() << "]";
}
inline std::ostream& operator<<(std::ostream& out, const Point& p) { return out << "(" << p.x << ", " << p.y << ")"; }
inline std::ostream& operator<<(std::ostream& out, const Size& s) { return out << s.width << "x" << s.height; }
}  // namespace graphics

namespace ui::testing {

inline ::testing::AssertionResult rectNear(const graphics::Rect& actual, const graphics::Rect& expected,
                                           double tolerance = 0.01) {
    // Each of x, y, width and height is checked on its own: with the default 0.01, a width of
    // 100.005 against 100 passes and 100.02 fails.
    const bool near = std::abs(actual.x() - expected.x()) <= tolerance &&
                      std::abs(actual.y() - expected.y()) <= tolerance &&
                      std::abs(actual.width() - expected.width()) <= tolerance &&
                      std::abs(actual.height() - expected.height()) <= tolerance;
    if (near) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "actual " << ::testing::PrintToString(actual) << ", expected "
                                         << ::testing::PrintToString(expected);
}

}  // namespace ui::testing
