#pragma once

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "graphics/color.hpp"
#include "graphics/geometry.hpp"
#include "graphics/layer.hpp"
#include "media/asset.hpp"
#include "media/time.hpp"

namespace media {

// How one track's picture is placed in the rendered picture: a transform from the track's
// stored pixels (y down) to the render size's pixels (y down), which may change at given times.
class VideoCompositionLayerInstruction {
public:
    explicit VideoCompositionLayerInstruction(TrackID trackID) : trackID_(trackID) {}

    TrackID trackID() const { return trackID_; }

    // From `time` on, until the next transform set for a later time.
    void setTransform(const graphics::AffineTransform& transform, Time time);
    // The transform set for the latest time at or before `time`; the identity before any.
    graphics::AffineTransform transform(Time time) const;

private:
    TrackID trackID_;
    std::vector<std::pair<Time, graphics::AffineTransform>> transforms_;
};

// What the picture shows during a time range: a background colour under the tracks of its
// layer instructions, the first one in front.
struct VideoCompositionInstruction {
    TimeRange timeRange;
    graphics::Color backgroundColor = graphics::Color::black();
    std::vector<VideoCompositionLayerInstruction> layerInstructions;
};

// Draws a layer tree into the picture as though it were a track of its own, with `trackID`:
// it shows where the layer instruction for that identifier stands. The root layer's
// superlayer space is the render size with its origin at the bottom-left corner and y up, so
// a tree that wants y down flips its root's geometry. The tree must not change while an
// export draws it.
struct VideoCompositionAnimationTool {
    std::shared_ptr<graphics::Layer> layer;
    TrackID trackID = invalidTrackID;
};

// How an export draws the picture of a composition: one frame every `frameDuration`, of
// `renderSize` points at `renderScale` pixels per point.
struct VideoComposition {
    graphics::Size renderSize;
    double renderScale = 1;
    Time frameDuration{1, 30};
    std::vector<VideoCompositionInstruction> instructions;
    std::optional<VideoCompositionAnimationTool> animationTool;
};

}  // namespace media
