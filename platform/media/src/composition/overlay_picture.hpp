#pragma once

#include <memory>
#include <vector>

#include "../capture/ffmpeg.hpp"
#include "graphics/bitmap.hpp"
#include "graphics/layer.hpp"
#include "media/time.hpp"

namespace media::composition {

// An animation tool's layer tree laid over pictures that stay in 4:2:0 BT.709 form: the tree is
// drawn only when something in it shows differently, and each picture gets the drawn pixels
// blended in where they are not transparent.
class OverlayPicture {
public:
    // `renderSize` is the tree's space, one point to a pixel; `width` × `height` the pictures'
    // pixels.
    OverlayPicture(std::shared_ptr<const graphics::Layer> root, graphics::Size renderSize, int width, int height);

    // Lays the tree, as it shows at `time`, over `frame` (4:2:0, limited-range BT.709).
    void blendInto(AVFrame& frame, Time time);

private:
    // What every layer of the tree shows at a time; the tree draws the same for equal states.
    std::vector<graphics::Layer::Presentation> stateAt(double seconds) const;
    void draw(double seconds);

    std::shared_ptr<const graphics::Layer> root_;
    graphics::Size renderSize_;
    graphics::Bitmap pixels_;
    std::vector<graphics::Layer::Presentation> drawnState_;
    bool drawn_ = false;
    // Per row, the first and one past the last column that are not transparent (equal when
    // the whole row is).
    std::vector<std::pair<int, int>> rowExtents_;
};

}  // namespace media::composition
