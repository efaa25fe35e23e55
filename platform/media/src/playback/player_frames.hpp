#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include "ui/video_view.hpp"

namespace media::playback {

// The pictures a player shows: the latest one, and the observers told of each new one.
class PlayerFrames final : public ui::FrameSource, public std::enable_shared_from_this<PlayerFrames> {
public:
    std::shared_ptr<const graphics::Bitmap> currentFrame() const override;
    // The observer is called on the player's thread. One call may still arrive while the
    // returned cancellable ends.
    concurrency::Cancellable observeFrames(std::function<void()> onNewFrame) override;

    // Shows `picture` (null: none) and tells the observers.
    void publish(std::shared_ptr<const graphics::Bitmap> picture);

private:
    void removeObserver(std::uint64_t id);

    mutable std::mutex mutex_;
    std::shared_ptr<const graphics::Bitmap> current_;
    std::map<std::uint64_t, std::function<void()>> observers_;
    std::uint64_t nextObserver_ = 0;
};

}  // namespace media::playback
