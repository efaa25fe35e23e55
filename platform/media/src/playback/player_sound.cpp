/*
 * Passes decoded interleaved samples from the player's thread, which appends them, to the output's
 * render calls, which drain them, under one mutex. Each render compares time_, the time of the
 * next sample, with the playback clock and skips or delays samples to stay within kTolerance of
 * it.
 */
#include "player_sound.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace media::playback {

namespace {
// How far the sound may stray from the player's time before it is corrected.
constexpr double kTolerance = 0.04;
constexpr std::size_t kChannels = AudioOutput::channelCount;
constexpr double kRate = AudioOutput::sampleRate;
}  // namespace

PlayerSound::PlayerSound(std::shared_ptr<const PlaybackClock> clock, std::function<void()> onInterrupted)
    : clock_(std::move(clock)), onInterrupted_(std::move(onInterrupted)) {}

bool PlayerSound::render(float* samples, std::size_t frameCount) {
    const double now = clock_->now();
    std::lock_guard lock(mutex_);
    std::size_t available = (buffer_.size() - read_) / kChannels;
    // Behind the clock by more than the tolerance: skip the lag's worth of frames, at most what is
    // held (0.1 s behind skips 0.1·kRate frames and moves time_ on by 0.1 s).
    if (now - time_ > kTolerance) {
        const auto late = std::min(available, static_cast<std::size_t>((now - time_) * kRate));
        read_ += late * kChannels;
        time_ += static_cast<double>(late) / kRate;
        available -= late;
    }
    std::size_t silent = 0;
    // Ahead of the clock by more than the tolerance: the first `silent` frames of the output are
    // left out of the copy, and the samples start after them.
    if (available > 0 && time_ - now > kTolerance) {
        silent = std::min(frameCount, static_cast<std::size_t>((time_ - now) * kRate));
    }
    const std::size_t count = std::min(frameCount - silent, available);
    if (count > 0) std::memcpy(samples + silent * kChannels, buffer_.data() + read_, count * kChannels * sizeof(float));
    read_ += count * kChannels;
    time_ += static_cast<double>(count) / kRate;
    // Played samples are let go once they make up half of what is held.
    if (read_ > buffer_.size() / 2) {
        buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(read_));
        read_ = 0;
    }
    return true;
}

void PlayerSound::interrupted() { onInterrupted_(); }

void PlayerSound::append(const std::vector<float>& samples, double time) {
    std::lock_guard lock(mutex_);
    // Everything held has been played, so the new samples start a fresh stretch at `time`;
    // otherwise they follow on from what is held and `time` is not used.
    if (read_ == buffer_.size()) {
        buffer_.clear();
        read_ = 0;
        time_ = time;
    }
    buffer_.insert(buffer_.end(), samples.begin(), samples.end());
}

void PlayerSound::reset(double time) {
    std::lock_guard lock(mutex_);
    buffer_.clear();
    read_ = 0;
    time_ = time;
}

double PlayerSound::bufferedUntil() const {
    std::lock_guard lock(mutex_);
    return time_ + static_cast<double>((buffer_.size() - read_) / kChannels) / kRate;
}

}  // namespace media::playback
