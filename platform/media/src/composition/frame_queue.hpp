#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>

#include "../capture/ffmpeg.hpp"

namespace media::composition {

// Hands pictures from the thread that draws them to the thread that encodes them in batches of
// `batch`: the encoder takes a whole batch at once and the drawing thread fills the next one
// meanwhile, so each side wakes the other once a batch rather than once a picture. At most two
// batches are held at a time, so drawing never runs far ahead.
class FrameQueue {
public:
    explicit FrameQueue(std::size_t batch) : batch_(batch) {}

    // Producer: waits for room; false when the consumer has stopped taking frames.
    bool push(capture::FramePtr frame) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return stopped_ || filling_.size() < batch_; });
        if (stopped_) return false;
        filling_.push_back(std::move(frame));
        if (filling_.size() == batch_) changed_.notify_all();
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
        if (taken_.empty()) {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return filling_.size() == batch_ || finished_; });
            if (error_) std::rethrow_exception(error_);
            taken_.swap(filling_);
            changed_.notify_all();
        }
        if (taken_.empty()) return std::nullopt;
        capture::FramePtr frame = std::move(taken_.front());
        taken_.pop_front();
        return frame;
    }
    // Consumer: takes no more frames; a waiting producer gives up.
    void stop() {
        std::lock_guard lock(mutex_);
        stopped_ = true;
        filling_.clear();
        taken_.clear();
        changed_.notify_all();
    }

private:
    std::size_t batch_;
    std::mutex mutex_;
    std::condition_variable changed_;
    // The batch the producer is filling, and the one the consumer works through (its own).
    std::deque<capture::FramePtr> filling_;
    std::deque<capture::FramePtr> taken_;
    bool finished_ = false;
    bool stopped_ = false;
    std::exception_ptr error_;
};

}  // namespace media::composition
