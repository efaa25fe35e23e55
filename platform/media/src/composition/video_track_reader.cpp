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
    decoder_ = std::make_unique<decoding::StreamDecoder>(path_, streamIndex_, exportDecoding());
    av_frame_unref(current_.get());
    av_frame_unref(next_.get());
    hasCurrent_ = hasNext_ = ended_ = atFirstFrame_ = false;
}

bool VideoTrackReader::decodeNext() {
    av_frame_unref(next_.get());
    if (ended_ || !decoder_->next(next_.get())) {
        ended_ = true;
        return false;
    }
    const AVRational rate = decoder_->stream().avg_frame_rate;
    const double frameLength = rate.num > 0 && rate.den > 0 ? av_q2d(av_inv_q(rate)) : 1.0 / 30;
    nextSeconds_ = decoder_->seconds(*next_, hasCurrent_ ? currentSeconds_ + frameLength : 0);
    return true;
}

VideoTrackReader::Picture VideoTrackReader::pictureAt(double seconds) {
    if (hasCurrent_ && !atFirstFrame_ && currentSeconds_ > seconds + kTimeSlack) restart();
    if (!hasCurrent_) {
        if (!decodeNext()) return {};
        std::swap(current_, next_);
        currentSeconds_ = nextSeconds_;
        hasCurrent_ = true;
        atFirstFrame_ = true;
        ++serial_;
    }
    while (true) {
        if (!hasNext_) hasNext_ = decodeNext();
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
