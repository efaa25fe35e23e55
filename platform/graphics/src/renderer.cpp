#include "graphics/renderer.hpp"

#include "graphics/canvas.hpp"
#include "graphics/layer.hpp"
#include "graphics/path.hpp"

namespace graphics {

namespace {

// Draws `layer` in its superlayer's space, which is the canvas's current space; `yUp` tells
// whether that space's y axis points up on the surface.
void drawLayer(const Layer& layer, Canvas& canvas, double time, bool yUp) {
    const Layer::Presentation shown = layer.presentation(time);
    if (!(shown.opacity > 0)) return;
    const Rect bounds = layer.bounds();
    const bool leaf = layer.sublayers().empty();
    if (leaf && bounds.isEmpty()) return;

    CanvasStateSaver saved(canvas);
    // Into the layer's space: its centre at the position, turned about it, flipped within the
    // bounds when asked, and the bounds' own origin at their top-left corner.
    canvas.translate(shown.position.x, shown.position.y);
    canvas.concatenate(shown.transform);
    if (layer.isGeometryFlipped()) {
        canvas.scale(1, -1);
        yUp = !yUp;
    }
    canvas.translate(-bounds.width() / 2 - bounds.minX(), -bounds.height() / 2 - bounds.minY());
    // A leaf draws nothing beyond its bounds, so clipping it there costs nothing and keeps
    // any group it needs small.
    if (layer.masksToBounds() || leaf) canvas.clip(bounds);

    auto body = [&](Canvas& target) {
        if (shown.backgroundColor) target.fill(Path::rect(bounds), *shown.backgroundColor);
        {
            CanvasStateSaver contentState(target);
            if (!leaf && !layer.masksToBounds()) target.clip(bounds);
            if (yUp) {
                // Contents and text stay upright on the surface.
                target.translate(0, bounds.minY() + bounds.maxY());
                target.scale(1, -1);
            }
            layer.drawContents(target);
        }
        for (const auto& sublayer : layer.sublayers()) drawLayer(*sublayer, target, time, yUp);
    };
    if (shown.opacity < 1) {
        canvas.drawGroup(shown.opacity, body);
    } else {
        body(canvas);
    }
}

}  // namespace

void LayerRenderer::render(const Layer& root, Canvas& canvas, double time) const {
    CanvasStateSaver saved(canvas);
    bool yUp = false;
    if (origin_ == GeometryOrigin::bottomLeft) {
        canvas.translate(0, viewport_.height);
        canvas.scale(1, -1);
        yUp = true;
    }
    drawLayer(root, canvas, time, yUp);
}

}  // namespace graphics
