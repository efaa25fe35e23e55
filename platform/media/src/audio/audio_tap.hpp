#pragma once

#include <cstddef>
#include <mutex>
#include <vector>

#include "../capture/ffmpeg.hpp"
#include "media/audio_engine.hpp"

namespace media {

// The input node's tap: converts the frames the microphone delivers to the tap's format and
// hands them on in buffers of the tap's size. Installing, removing and delivering exclude
// each other, so a removed tap's block is never called again.
class AudioTap {
public:
    AudioTap() = default;
    AudioTap(const AudioTap&) = delete;
    AudioTap& operator=(const AudioTap&) = delete;

    void install(std::size_t bufferSize, AudioFormat format, AudioInputNode::TapBlock block);
    void remove();
    // Forgets the sound that has not made a whole buffer yet.
    void reset();
    // On the audio thread: one decoded frame of the microphone.
    void deliver(const AVFrame& frame);

private:
    void resetConversion();
    bool prepareConversion(const AVFrame& frame);
    void convert(const AVFrame& frame);
    void handOnWholeBuffers();

    std::mutex mutex_;
    std::size_t bufferSize_ = 0;
    AudioFormat requested_;
    AudioInputNode::TapBlock block_;

    capture::ResamplerPtr resampler_;
    capture::ResamplerInput input_;
    AudioFormat output_;
    // Converted sound not handed on yet, one vector per channel.
    std::vector<std::vector<float>> pending_;
};

}  // namespace media
