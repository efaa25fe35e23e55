#pragma once

#include "graphics/color.hpp"
#include "graphics/geometry.hpp"

namespace graphics {

// A shadow cast by what is drawn: its alpha, in `color`, moved by `offset`. A radius of 0 gives
// a hard shadow, the exact shape; a radius r blurs it over about r points on each side of the
// edge (a Gaussian of standard deviation r / 2).
struct Shadow {
    Color color = Color::black(0.33);
    double radius = 0;
    Point offset;
    bool operator==(const Shadow&) const = default;
};

}  // namespace graphics
