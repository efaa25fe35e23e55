#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include "picture_converter.hpp"
#include "ui/video_view.hpp"

namespace media::playback {

// The pictures a player shows: the latest one, and the observers told of each new one.
class PlayerFrames final : public ui::FrameSource, public std::enable_shared_from_this<PlayerFrames> {
public:
    std::shared_ptr<const graphics::Bitmap> currentFrame() const override;
    // The observer is called on the player's thread. One call may still arrive while the
    // returned cancellable ends.
    concurrency::Cancellable observeFrames(std::function<void()> onNewFrame) override;
    void drawnAtPixelSize(int width, int height) override;

    // Shows `picture` (null: none) and tells the observers.
    void publish(std::shared_ptr<const graphics::Bitmap> picture);
    // The size the screen last drew the picture at (none before the first drawing).
    PixelSize drawnSize() const;
    // Called (on the drawing's thread) when the drawn size changes; set once, before any drawing.
    void onDrawnSizeChange(std::function<void()> changed) { drawnSizeChanged_ = std::move(changed); }

private:
    void removeObserver(std::uint64_t id);

    std::function<void()> drawnSizeChanged_;
    mutable std::mutex mutex_;
    PixelSize drawnSize_;
    std::shared_ptr<const graphics::Bitmap> current_;
    std::map<std::uint64_t, std::function<void()>> observers_;
    std::uint64_t nextObserver_ = 0;
};

}  // namespace media::playback
