#pragma once

#include <optional>

#include "ui/geometry_reader.hpp"
#include "ui/view.hpp"

namespace quimbel {

// The background of the emoji screens: a diagonal pink-to-blue gradient that reaches under the
// safe areas, with the paw prints "paw_bg_top" near the top-left corner and "paw_bg_bottom"
// near the bottom-right one, at their natural size.
// - Without a geometry the prints are pinned to those corners, the bottom one lifted by 60.
// - With the geometry of the container, each print lies in a frame as wide as the container
//   and 552.22 high, aligned to that corner; the top frame is lifted by 50, the bottom by 20.
struct EmojiBrowserWallpaperView {
    std::optional<ui::GeometryProxy> geometry;

    ui::View body() const;
};

}  // namespace quimbel
