/*
 * Holds the latest picture a player shows, the size the screen last drew it at, and the callbacks
 * told of each new picture, all behind one mutex. Every callback runs after that mutex is
 * released, so a callback may call back into this object.
 */
#include "player_frames.hpp"

#include <vector>

namespace media::playback {

std::shared_ptr<const graphics::Bitmap> PlayerFrames::currentFrame() const {
    std::lock_guard lock(mutex_);
    return current_;
}

concurrency::Cancellable PlayerFrames::observeFrames(std::function<void()> onNewFrame) {
    std::uint64_t id = 0;
    {
        std::lock_guard lock(mutex_);
        id = nextObserver_++;
        observers_.emplace(id, std::move(onNewFrame));
    }
    // Only a weak reference is captured, so cancelling after the frames are gone does nothing.
    std::weak_ptr<PlayerFrames> weak = weak_from_this();
    return concurrency::Cancellable([weak, id] {
        if (auto frames = weak.lock()) frames->removeObserver(id);
    });
}

void PlayerFrames::removeObserver(std::uint64_t id) {
    // Declared before the lock so that it is destroyed after the lock is released, and the
    // observer's captures die outside the mutex.
    std::function<void()> removed;  // let go outside the lock
    std::lock_guard lock(mutex_);
    auto found = observers_.find(id);
    if (found == observers_.end()) return;
    removed = std::move(found->second);
    observers_.erase(found);
}

void PlayerFrames::drawnAtPixelSize(int width, int height) {
    {
        std::lock_guard lock(mutex_);
        const PixelSize size{width, height};
        if (size == drawnSize_) return;
        drawnSize_ = size;
    }
    if (drawnSizeChanged_) drawnSizeChanged_();
}

PixelSize PlayerFrames::drawnSize() const {
    std::lock_guard lock(mutex_);
    return drawnSize_;
}

void PlayerFrames::publish(std::shared_ptr<const graphics::Bitmap> picture) {
    std::vector<std::function<void()>> observers;
    {
        std::lock_guard lock(mutex_);
        // Clearing when nothing is shown tells no one; any other call notifies every observer,
        // even for the same picture.
        if (!picture && !current_) return;
        current_ = std::move(picture);
        observers.reserve(observers_.size());
        for (const auto& [id, observer] : observers_) observers.push_back(observer);
    }
    for (const auto& observer : observers) observer();
}

}  // namespace media::playback
