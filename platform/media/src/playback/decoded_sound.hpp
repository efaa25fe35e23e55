#pragma once

#include <filesystem>
#include <vector>

namespace media::playback {

// The whole sound of a file as the AudioOutput plays it: interleaved stereo float at its rate.
// Throws MediaError (cannotOpen) when the file is missing, holds no sound, its sound cannot be
// decoded or is longer than ten minutes (the players hold sounds in memory).
std::vector<float> decodeWholeSound(const std::filesystem::path& path);

}  // namespace media::playback
