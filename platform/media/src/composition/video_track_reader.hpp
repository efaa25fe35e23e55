#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>

#include "../capture/ffmpeg.hpp"
#include "shared_frame_source.hpp"

namespace media::composition {

// The pictures of one video stream by time: asked for times that mostly move forwards, it
// reads ahead as far as needed (and starts again from the beginning for an earlier time). The
// frames come from the stream's shared source, so other exports of the stream made at the same
// time read the same decoded frames.
class VideoTrackReader {
public:
    VideoTrackReader(std::filesystem::path path, int streamIndex);

    struct Picture {
        const AVFrame* frame = nullptr;
        // Changes whenever another frame is shown.
        std::uint64_t serial = 0;
    };
    // The frame shown at `seconds` from the stream's start: the last one that begins at or
    // before it, the first one before the stream's first frame, the last one after its end.
    // No frame when the stream has none.
    Picture pictureAt(double seconds);

private:
    void restart();
    // Reads the frame after the current one into next_; false at the end of the stream.
    bool readNext();

    std::filesystem::path path_;
    int streamIndex_;
    std::unique_ptr<SharedFrameSource::Reader> frames_;
    capture::FramePtr current_;
    capture::FramePtr next_;
    double currentSeconds_ = 0;
    double nextSeconds_ = 0;
    bool hasCurrent_ = false;
    // Whether the current frame is the stream's first one.
    bool atFirstFrame_ = false;
    bool hasNext_ = false;
    bool ended_ = false;
    std::uint64_t serial_ = 0;
};

}  // namespace media::composition
