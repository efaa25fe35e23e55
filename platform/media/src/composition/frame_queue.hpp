#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>

#include "../capture/ffmpeg.hpp"

namespace media::composition {

// Hands pictures from the thread that draws them to the thread that encodes them, holding at
// most `capacity` at a time so that drawing never runs far ahead.
class FrameQueue {
public:
    explicit FrameQueue(std::size_t capacity) : capacity_(capacity) {}

    // Producer: waits for room; false when the consumer has stopped taking frames.
    bool push(capture::FramePtr frame) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return stopped_ || frames_.size() < capacity_; });
        if (stopped_) return false;
        frames_.push_back(std::move(frame));
        changed_.notify_all();
        return true;
    }
    // Producer: no more frames, or a failure the consumer rethrows.
    void finish(std::exception_ptr error = nullptr) {
        std::lock_guard lock(mutex_);
        finished_ = true;
        error_ = error;
        changed_.notify_all();
    }

    // Consumer: the next frame, nothing after the last one; rethrows the producer's failure.
    std::optional<capture::FramePtr> pop() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return !frames_.empty() || finished_; });
        if (error_) std::rethrow_exception(error_);
        if (frames_.empty()) return std::nullopt;
        capture::FramePtr frame = std::move(frames_.front());
        frames_.pop_front();
        changed_.notify_all();
        return frame;
    }
    // Consumer: takes no more frames; a waiting producer gives up.
    void stop() {
        std::lock_guard lock(mutex_);
        stopped_ = true;
        frames_.clear();
        changed_.notify_all();
    }

private:
    std::size_t capacity_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<capture::FramePtr> frames_;
    bool finished_ = false;
    bool stopped_ = false;
    std::exception_ptr error_;
};

}  // namespace media::composition
