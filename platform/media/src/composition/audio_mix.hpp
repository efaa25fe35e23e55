#pragma once

#include <cstdint>
#include <vector>

#include "media/composition.hpp"

namespace media::composition {

// Sound as planar float samples, one vector per channel, all of the same length.
struct AudioMix {
    int sampleRate = 0;
    std::vector<std::vector<float>> channels;
};

// Mixes every audio track of `composition` into `length` samples of stereo at `sampleRate`:
// each segment's part of its source, decoded and resampled, added where the segment lies;
// silence elsewhere. The sum is kept within full scale. Throws MediaError (exportFailed) when
// a source cannot be decoded.
AudioMix mixAudio(const Composition& composition, std::int64_t length, int sampleRate);

}  // namespace media::composition
