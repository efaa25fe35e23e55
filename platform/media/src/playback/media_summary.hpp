#pragma once

#include <filesystem>

#include "../capture/ffmpeg.hpp"

namespace media::playback {

// What a file holds, as a player needs it.
struct MediaSummary {
    double duration = 0;  // seconds
    bool hasVideo = false;
    bool hasAudio = false;
    int rotation = 0;  // the clockwise turn (0, 90, 180, 270) that shows the picture upright
};

// Reads the summary of a file. Throws MediaError (cannotOpen) when it cannot be read.
MediaSummary summarize(const std::filesystem::path& path);

}  // namespace media::playback
