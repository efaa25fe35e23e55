#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "media/audio_buffer.hpp"

struct SwrContext;

namespace speech::detail {

// The rate the recognizer hears.
inline constexpr int kRecognizerSampleRate = 16000;

// Turns float buffers of any rate and channel count into 16 kHz mono 16-bit samples. The
// resampler keeps a few samples back between buffers; flush() hands them out at the end.
class AudioConverter {
public:
    AudioConverter();
    ~AudioConverter();
    AudioConverter(const AudioConverter&) = delete;
    AudioConverter& operator=(const AudioConverter&) = delete;

    // Appends the converted buffer to `output`. A buffer without a valid format is ignored.
    void convert(const media::AudioPCMBuffer& buffer, std::vector<std::int16_t>& output);
    void flush(std::vector<std::int16_t>& output);

private:
    bool prepare(const media::AudioFormat& format);

    struct Deleter {
        void operator()(SwrContext* context) const;
    };
    std::unique_ptr<SwrContext, Deleter> resampler_;
    media::AudioFormat input_;
};

}  // namespace speech::detail
