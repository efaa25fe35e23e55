#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "../capture/ffmpeg.hpp"
#include "graphics/bitmap.hpp"
#include "graphics/canvas.hpp"
#include "media/composition.hpp"
#include "media/video_composition.hpp"
#include "overlay_picture.hpp"
#include "video_track_reader.hpp"

namespace media::composition {

// Draws the pictures of a composition as its video composition says, one time after another,
// and hands each out as a 4:2:0 frame for the encoder. Used on one thread.
class PictureCompositor {
public:
    // `width` × `height` are the pixels of the encoded picture (even numbers).
    PictureCompositor(std::shared_ptr<const Composition> composition, VideoComposition videoComposition, int width,
                      int height);

    // The picture at `time`.
    capture::FramePtr draw(Time time);

private:
    // A track's current source frame as a bitmap, converted again only when the frame changes.
    struct SourcePicture {
        std::unique_ptr<graphics::Bitmap> bitmap;
        capture::ScalerPtr scaler;
        const VideoTrackReader* reader = nullptr;
        std::uint64_t serial = 0;
    };

    // The source frame a video track shows at `time`, with the reader it comes from.
    struct Shown {
        VideoTrackReader* reader = nullptr;
        VideoTrackReader::Picture picture;
    };
    Shown shownFrame(TrackID trackID, Time time);
    // The quick way for the usual picture, one track moved by whole pixels under the overlay:
    // the source's 4:2:0 pixels are copied as they are and the overlay blended into them.
    // Nothing when the instruction asks for more.
    capture::FramePtr drawDirectly(const VideoCompositionInstruction& instruction, Time time);
    void drawTrack(graphics::Canvas& canvas, TrackID trackID, const graphics::AffineTransform& transform, Time time);
    VideoTrackReader& reader(const AssetTrack& source);
    const graphics::Bitmap& convert(SourcePicture& picture, const VideoTrackReader& reader,
                                    const VideoTrackReader::Picture& shown);
    capture::FramePtr toFrame();
    capture::FramePtr newFrame() const;

    std::shared_ptr<const Composition> composition_;
    VideoComposition videoComposition_;
    graphics::Bitmap picture_;
    std::map<std::pair<std::string, int>, std::unique_ptr<VideoTrackReader>> readers_;
    std::map<TrackID, SourcePicture> sources_;
    capture::ScalerPtr toFrame_;
    std::unique_ptr<OverlayPicture> overlay_;
};

}  // namespace media::composition
