#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "media/audio_output.hpp"
#include "playback_clock.hpp"

namespace media::playback {

// A player's sound on its way to the AudioOutput: the decoded samples ahead of the player's
// time. It keeps to that time: samples that are late are dropped, and silence is played until
// samples that are early are due.
class PlayerSound final : public AudioOutput::Source {
public:
    PlayerSound(std::shared_ptr<const PlaybackClock> clock, std::function<void()> onInterrupted);

    bool render(float* samples, std::size_t frameCount) override;
    void interrupted() override;

    // Adds interleaved stereo samples; `time` is that of the first one when nothing is held.
    void append(const std::vector<float>& samples, double time);
    // Drops everything held; the next samples belong at `time`.
    void reset(double time);
    // The time just after the last sample held.
    double bufferedUntil() const;

private:
    std::shared_ptr<const PlaybackClock> clock_;
    std::function<void()> onInterrupted_;

    mutable std::mutex mutex_;
    std::vector<float> buffer_;
    std::size_t read_ = 0;  // index of the next sample to play
    double time_ = 0;       // the time of buffer_[read_]
};

}  // namespace media::playback
