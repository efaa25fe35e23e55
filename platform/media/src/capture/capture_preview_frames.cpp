#include "media/capture_preview_frames.hpp"

#include <cstring>
#include <stdexcept>

namespace media {

namespace {

// The picture in a bitmap of its own: same pixel layout, rows copied across the two strides.
std::shared_ptr<const graphics::Bitmap> bitmapOf(const VideoFrame& frame) {
    if (frame.width <= 0 || frame.height <= 0 || frame.stride < frame.width * 4 ||
        frame.pixels.size() < static_cast<std::size_t>(frame.stride) * static_cast<std::size_t>(frame.height)) {
        return nullptr;
    }
    auto bitmap = std::make_shared<graphics::Bitmap>(frame.width, frame.height);
    const auto rowBytes = static_cast<std::size_t>(frame.width) * 4;
    for (int row = 0; row < frame.height; ++row) {
        std::memcpy(bitmap->data() + static_cast<std::ptrdiff_t>(row) * bitmap->stride(),
                    frame.pixels.data() + static_cast<std::ptrdiff_t>(row) * frame.stride, rowBytes);
    }
    bitmap->markDirty();
    return bitmap;
}

}  // namespace

CapturePreviewFrames::CapturePreviewFrames(std::shared_ptr<CaptureSession> session) : session_(std::move(session)) {
    if (!session_) throw std::invalid_argument("a capture preview needs a session");
}

std::shared_ptr<const graphics::Bitmap> CapturePreviewFrames::currentFrame() const {
    // The session hands out the same frame object until the camera delivers a new picture.
    auto frame = session_->latestVideoFrame();
    std::lock_guard lock(mutex_);
    if (frame != shownFrame_) {
        shownBitmap_ = frame ? bitmapOf(*frame) : nullptr;
        shownFrame_ = std::move(frame);
    }
    return shownBitmap_;
}

concurrency::Cancellable CapturePreviewFrames::observeFrames(std::function<void()> onNewFrame) {
    return session_->observeVideoFrames(std::move(onNewFrame));
}

}  // namespace media
