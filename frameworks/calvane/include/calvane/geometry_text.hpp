#pragma once

#include <string>

#include "graphics/geometry.hpp"

namespace calvane {

// The text forms the composer's log lines use. Every number is the shortest decimal that
// reads back as the same double, with ".0" on whole numbers.

// "16.0:40.0"
std::string describe(graphics::Point point);
// "1080.0x1080.0"
std::string describe(graphics::Size size);
// "[840.0:40.0 200.0x100.0]"
std::string describe(const graphics::Rect& rect);

}  // namespace calvane
