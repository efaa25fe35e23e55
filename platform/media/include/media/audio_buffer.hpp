#pragma once

#include <cstddef>
#include <vector>

namespace media {

// The shape of a stream of sound. A missing input has 0 channels and a rate of 0.
struct AudioFormat {
    double sampleRate = 0;
    int channelCount = 0;

    bool isValid() const { return sampleRate > 0 && channelCount > 0; }
    bool operator==(const AudioFormat&) const = default;
};

// A stretch of sound as 32-bit float samples in [-1, 1], one vector per channel (not
// interleaved), every channel holding frameLength() samples.
struct AudioPCMBuffer {
    AudioFormat format;
    std::vector<std::vector<float>> channels;

    std::size_t frameLength() const { return channels.empty() ? 0 : channels.front().size(); }
};

}  // namespace media
