#pragma once

#include <filesystem>
#include <optional>
#include <string>

// What libavformat finds in a movie file, for the recording tests.
struct MovieProbe {
    struct Video {
        std::string codec;  // "h264", "hevc"
        std::string tag;    // "avc1", "hvc1"
        int width = 0;
        int height = 0;
        double duration = 0;
        long frames = 0;  // counted packets
    };
    struct Audio {
        std::string codec;  // "aac"
        int sampleRate = 0;
        double duration = 0;
    };

    std::string format;  // the demuxer's name
    double duration = 0;
    std::optional<Video> video;
    std::optional<Audio> audio;
};

// Opens and reads the whole file; nothing when libavformat cannot open it.
std::optional<MovieProbe> probeMovie(const std::filesystem::path& path);

// A 16-bit mono WAV file of a sine tone, for a file microphone.
void writeToneWav(const std::filesystem::path& path, double seconds, int sampleRate = 16'000);
