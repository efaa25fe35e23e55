#pragma once

// Helpers of the playback tests: the output on SDL's disk driver, a listener on what the
// output hands to the device, files made with sox and ffmpeg, and waiting for a condition.

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "media/audio_output.hpp"

extern char** environ;

namespace playback_test {

using namespace std::chrono_literals;

// Plays through SDL's disk driver into a file of the test's own; call before the output opens.
inline std::filesystem::path useDiskAudio() {
    const auto file = std::filesystem::temp_directory_path() / ("quimbel-audio-" + std::to_string(::getpid()) + ".raw");
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    return file;
}

// Runs a program with its arguments (no shell) and waits for it; throws when it fails.
inline void runTool(std::vector<std::string> arguments) {
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        throw std::runtime_error("cannot start " + arguments.front());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error(arguments.front() + " failed");
}

// Waits until `done` answers true; false when `timeout` passes first.
inline bool waitUntil(const std::function<bool()>& done, std::chrono::steady_clock::duration timeout = 10s) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

// Keeps the left channel of everything the output hands to the device while it exists.
class OutputListener {
public:
    static constexpr float kSilence = 1e-4f;

    OutputListener() {
        media::AudioOutput::shared().installTap([this](const float* samples, std::size_t frameCount) {
            std::lock_guard lock(mutex_);
            for (std::size_t i = 0; i < frameCount; ++i) heard_.push_back(samples[i * media::AudioOutput::channelCount]);
        });
    }
    ~OutputListener() { media::AudioOutput::shared().removeTap(); }
    OutputListener(const OutputListener&) = delete;
    OutputListener& operator=(const OutputListener&) = delete;

    // A place in what was heard, to look at what came after it.
    std::size_t mark() const {
        std::lock_guard lock(mutex_);
        return heard_.size();
    }
    std::vector<float> heardSince(std::size_t mark) const {
        std::lock_guard lock(mutex_);
        return {heard_.begin() + static_cast<std::ptrdiff_t>(std::min(mark, heard_.size())), heard_.end()};
    }
    // Seconds of sound (samples that are not silent) heard after `mark`.
    double soundSecondsSince(std::size_t mark) const {
        const auto heard = heardSince(mark);
        const auto count = std::count_if(heard.begin(), heard.end(), [](float s) { return std::abs(s) > kSilence; });
        return static_cast<double>(count) / media::AudioOutput::sampleRate;
    }
    // The largest magnitude among `length` seconds of heard samples starting at the first sound
    // after `mark`; 0 when no sound came.
    double peakOfFirstSoundSince(std::size_t mark, double length) const {
        const auto heard = heardSince(mark);
        auto first = std::find_if(heard.begin(), heard.end(), [](float s) { return std::abs(s) > kSilence; });
        if (first == heard.end()) return 0;
        const auto count = std::min<std::ptrdiff_t>(heard.end() - first,
                                                    static_cast<std::ptrdiff_t>(length * media::AudioOutput::sampleRate));
        double peak = 0;
        for (auto it = first; it != first + count; ++it) peak = std::max(peak, static_cast<double>(std::abs(*it)));
        return peak;
    }

private:
    mutable std::mutex mutex_;
    std::vector<float> heard_;
};

}  // namespace playback_test
