#pragma once

#include <chrono>
#include <mutex>

namespace media::playback {

// A player's time: seconds into its item, running on the steady clock while it plays and
// standing still otherwise. Safe to use from any thread.
class PlaybackClock {
public:
    double now() const {
        std::lock_guard lock(mutex_);
        return nowLocked();
    }
    bool isRunning() const {
        std::lock_guard lock(mutex_);
        return running_;
    }
    void start() {
        std::lock_guard lock(mutex_);
        if (running_) return;
        since_ = std::chrono::steady_clock::now();
        running_ = true;
    }
    void pause() {
        std::lock_guard lock(mutex_);
        anchor_ = nowLocked();
        running_ = false;
    }
    // Moves to `seconds`, running on from there when it runs.
    void set(double seconds) {
        std::lock_guard lock(mutex_);
        anchor_ = seconds;
        since_ = std::chrono::steady_clock::now();
    }

private:
    double nowLocked() const {
        if (!running_) return anchor_;
        return anchor_ + std::chrono::duration<double>(std::chrono::steady_clock::now() - since_).count();
    }

    mutable std::mutex mutex_;
    double anchor_ = 0;
    std::chrono::steady_clock::time_point since_;
    bool running_ = false;
};

}  // namespace media::playback
