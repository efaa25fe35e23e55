#pragma once

#include "graphics/geometry.hpp"

namespace graphics {

class Canvas;
class Layer;

// Where the root layer's superlayer space has its origin. A screen's is the top-left corner
// with y down; a video picture's, as the movie composer's animation tool sees it, is the
// bottom-left corner with y up, so a layer tree for a movie flips its overlay's geometry.
enum class GeometryOrigin { topLeft, bottomLeft };

// Draws a layer tree as it shows at a time of its animations.
class LayerRenderer {
public:
    // `viewport` is the size of the root's superlayer space on the canvas, in points.
    explicit LayerRenderer(Size viewport, GeometryOrigin origin = GeometryOrigin::topLeft)
        : viewport_(viewport), origin_(origin) {}

    // Draws `root` and its sublayers over what the canvas holds, as they show at `time`
    // (seconds).
    void render(const Layer& root, Canvas& canvas, double time) const;

private:
    Size viewport_;
    GeometryOrigin origin_;
};

}  // namespace graphics
