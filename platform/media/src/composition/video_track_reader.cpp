/*
 * Walks a video stream's decoded frames forwards, holding the current frame and one frame read
 * ahead, and answers which frame is shown at a time. The frames come from a SharedFrameSource
 * reader, and a time earlier than the current frame restarts that reader. The serial goes up each
 * time another frame becomes current.
 */
#include "video_track_reader.hpp"

#include <utility>

namespace media::composition {

namespace {

// Frame times are compared with this much slack: a frame due at exactly the asked time counts
// as begun although the two may differ in their last bits.
constexpr double kTimeSlack = 1e-4;

capture::FramePtr newFrame() {
    capture::FramePtr frame(av_frame_alloc());
    if (!frame) throw std::bad_alloc();
    return frame;
}

}  // namespace

VideoTrackReader::VideoTrackReader(std::filesystem::path path, int streamIndex)
    : path_(std::move(path)), streamIndex_(streamIndex), current_(newFrame()), next_(newFrame()) {
    restart();
}

void VideoTrackReader::restart() {
    frames_ = std::make_unique<SharedFrameSource::Reader>(path_, streamIndex_);
    av_frame_unref(current_.get());
    av_frame_unref(next_.get());
    hasCurrent_ = hasNext_ = ended_ = atFirstFrame_ = false;
}

bool VideoTrackReader::readNext() {
    av_frame_unref(next_.get());
    if (ended_ || !frames_->next(next_.get(), nextSeconds_)) {
        ended_ = true;
        return false;
    }
    return true;
}

VideoTrackReader::Picture VideoTrackReader::pictureAt(double seconds) {
    // Going back restarts from the start. While the first frame is current, earlier times keep it,
    // since nothing comes before it.
    if (hasCurrent_ && !atFirstFrame_ && currentSeconds_ > seconds + kTimeSlack) restart();
    if (!hasCurrent_) {
        if (!readNext()) return {};
        std::swap(current_, next_);
        currentSeconds_ = nextSeconds_;
        hasCurrent_ = true;
        atFirstFrame_ = true;
        ++serial_;
    }
    while (true) {
        if (!hasNext_) hasNext_ = readNext();
        // Example: with frames at 0.0 and 0.04, a request for 0.03995 reaches 0.04005 with the
        // slack, so the frame at 0.04 is taken.
        if (!hasNext_ || nextSeconds_ > seconds + kTimeSlack) break;
        std::swap(current_, next_);
        currentSeconds_ = nextSeconds_;
        hasNext_ = false;
        atFirstFrame_ = false;
        ++serial_;
    }
    return {current_.get(), serial_};
}

}  // namespace media::composition
