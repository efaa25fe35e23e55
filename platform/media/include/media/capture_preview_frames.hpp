#pragma once

#include <functional>
#include <memory>
#include <mutex>

#include "concurrency/cancellable.hpp"
#include "graphics/bitmap.hpp"
#include "media/capture_session.hpp"
#include "media/video_frame.hpp"
#include "ui/video_view.hpp"

namespace media {

// The live picture of a capture session for a video view: the camera's latest picture as a
// bitmap, and a word to observers (on the session's reading thread) whenever a new one arrives.
// A picture is copied into a bitmap once, the first time it is asked for; later draws of the
// same picture get the same bitmap. While the session delivers no picture (not running, or
// without a camera) there is none. The source keeps the session alive but never starts or
// stops it. Safe to use from any thread.
class CapturePreviewFrames final : public ui::FrameSource {
public:
    explicit CapturePreviewFrames(std::shared_ptr<CaptureSession> session);

    const std::shared_ptr<CaptureSession>& session() const { return session_; }

    std::shared_ptr<const graphics::Bitmap> currentFrame() const override;
    concurrency::Cancellable observeFrames(std::function<void()> onNewFrame) override;

private:
    std::shared_ptr<CaptureSession> session_;

    mutable std::mutex mutex_;
    mutable std::shared_ptr<const VideoFrame> shownFrame_;  // what `shownBitmap_` was made from
    mutable std::shared_ptr<const graphics::Bitmap> shownBitmap_;
};

}  // namespace media
