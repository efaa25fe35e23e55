#pragma once

#include <vector>

#include "../capture/ffmpeg.hpp"

namespace media::playback {

// Turns decoded sound of any layout and rate into what the AudioOutput plays: interleaved
// stereo float at its rate. Mono is heard in both channels at its own level.
class AudioConverter {
public:
    AudioConverter() = default;
    AudioConverter(const AudioConverter&) = delete;
    AudioConverter& operator=(const AudioConverter&) = delete;

    // Appends the converted samples of `frame` to `samples`.
    void convert(const AVFrame& frame, std::vector<float>& samples);
    // Appends what the converter still holds at the end of the sound.
    void flush(std::vector<float>& samples);
    // Drops what it holds (after a seek).
    void reset();

private:
    void run(const std::uint8_t* const* input, int inputFrames, std::vector<float>& samples);
    void configure(const AVFrame& frame);

    capture::ResamplerPtr resampler_;
    bool mono_ = false;
    capture::ResamplerInput input_;
    std::vector<float> converted_;
};

}  // namespace media::playback
