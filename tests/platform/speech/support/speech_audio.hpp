/*
 * Supplies audio for the speech recognizer's tests: it reads headerless or WAV 16-bit samples from
 * disk, writes WAV files, runs espeak-ng to speak text, and slices interleaved samples into
 * per-channel float buffers. A typical path is speak() into a WAV file, readWav() to get its
 * samples, then buffersOf() to feed the recognizer in pieces. Errors are thrown as
 * std::runtime_error naming the file or program, so a test stops with that name.
 */
#pragma once

// Speech for the recognizer's tests and benchmarks: the recorded sentences that PocketSphinx's
// test data ships, spoken text made with espeak-ng, and sound files written here.

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "media/audio_buffer.hpp"

// The POSIX process environment; run() passes it to posix_spawnp so the child inherits this
// process's variables.
extern char** environ;

namespace speech_audio {

#ifndef QUIMBEL_POCKETSPHINX_TESTDATA
#error "QUIMBEL_POCKETSPHINX_TESTDATA must name PocketSphinx's test data folder"
#endif

// The folder comes from a compile-time definition; the #error above stops the build when it is not
// given.
inline std::filesystem::path testData() { return QUIMBEL_POCKETSPHINX_TESTDATA; }

// "go forward ten meters", 16 kHz mono 16-bit, without a header.
inline std::filesystem::path goForward() { return testData() / "goforward.raw"; }

// Reinterprets the whole file's bytes as 16-bit samples in host byte order. An odd trailing byte
// is dropped, so a 32001-byte file yields 16000 samples. Throws only when the file cannot be
// opened.
inline std::vector<std::int16_t> readRawSamples(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw std::runtime_error("cannot read " + path.string());
    // The extra parentheses keep this from being parsed as a function declaration.
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<std::int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

// The samples of a 16-bit PCM WAV file, channels interleaved.
struct WavSound {
    // Both stay 0 until a "fmt " chunk is read; readWav relies on that to detect a file without
    // one.
    int sampleRate = 0;
    int channels = 0;
    // For stereo the order is left0, right0, left1, right1, and so on.
    std::vector<std::int16_t> samples;
};

// Walks the RIFF chunks after the 12-byte header, taking the format from "fmt " and the samples
// from "data" and skipping any other chunk. A file that cannot be opened reads as zero bytes and
// is reported as not a WAV file.
inline WavSound readWav(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // Fields are copied out with memcpy, so an offset need not be aligned for the integer type.
    auto u32 = [&](std::size_t at) {
        std::uint32_t value;
        std::memcpy(&value, bytes.data() + at, 4);
        return value;
    };
    auto u16 = [&](std::size_t at) {
        std::uint16_t value;
        std::memcpy(&value, bytes.data() + at, 2);
        return value;
    };
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        throw std::runtime_error(path.string() + " is not a WAV file");
    WavSound sound;
    // Each chunk is an 8-byte header (4-character id, 32-bit size) followed by its payload; the
    // loop ends once no full header fits.
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        std::string id(bytes.data() + at, 4);
        // The declared size is clipped to the bytes left after the header, so a truncated data
        // chunk yields the samples present instead of reading past the end.
        std::size_t size = std::min<std::size_t>(u32(at + 4), bytes.size() - at - 8);
        if (id == "fmt " && size >= 16) {
            // Offsets follow the WAV fmt layout: format tag at +8 (1 is PCM), channels at +10,
            // sample rate at +12, bits per sample at +22.
            if (u16(at + 8) != 1 || u16(at + 22) != 16) throw std::runtime_error(path.string() + " is not 16-bit PCM");
            sound.channels = u16(at + 10);
            sound.sampleRate = static_cast<int>(u32(at + 12));
        } else if (id == "data") {
            // A later data chunk replaces the samples of an earlier one.
            sound.samples.resize(size / 2);
            std::memcpy(sound.samples.data(), bytes.data() + at + 8, sound.samples.size() * 2);
        }
        // Chunks are padded to an even length: a 5-byte chunk advances 8 + 5 + 1 = 14 bytes.
        at += 8 + size + (size & 1);
    }
    if (sound.sampleRate <= 0 || sound.channels <= 0) throw std::runtime_error(path.string() + " has no format");
    return sound;
}

// Writes a 44-byte header (RIFF, a 16-byte fmt chunk, the data chunk header) followed by the raw
// samples.
inline void writeWav(const std::filesystem::path& path, const std::vector<std::int16_t>& samples, int sampleRate,
                     int channels) {
    std::ofstream file(path, std::ios::binary);
    auto put32 = [&](std::uint32_t value) { file.write(reinterpret_cast<const char*>(&value), 4); };
    auto put16 = [&](std::uint16_t value) { file.write(reinterpret_cast<const char*>(&value), 2); };
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    file.write("RIFF", 4);
    // The RIFF size counts everything after its own 8 bytes: 4 for "WAVE", 24 for the fmt chunk, 8
    // for the data header, making 36, plus the data.
    put32(36 + dataBytes);
    file.write("WAVEfmt ", 8);
    put32(16);
    put16(1);
    put16(static_cast<std::uint16_t>(channels));
    put32(static_cast<std::uint32_t>(sampleRate));
    // Bytes per second: 16000 Hz mono gives 16000 × 1 × 2 = 32000.
    put32(static_cast<std::uint32_t>(sampleRate * channels * 2));
    // Bytes per frame, for example 4 for stereo.
    put16(static_cast<std::uint16_t>(channels * 2));
    put16(16);
    file.write("data", 4);
    put32(dataBytes);
    file.write(reinterpret_cast<const char*>(samples.data()), dataBytes);
    // One check at the end is enough, since a failed write leaves the stream failed for every
    // later write.
    if (!file) throw std::runtime_error("cannot write " + path.string());
}

// Runs a program with an argument vector (no shell); throws unless it exits with 0.
inline void run(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    // posix_spawnp wants non-const char*; the strings in `arguments` outlive the call.
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's stdout goes to /dev/null so a tool's output does not fill the test log; stderr
    // is left as it is.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    // posix_spawnp searches PATH for argv[0] and returns an error number instead of setting errno.
    int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    // Fails when the spawn fails, waiting fails, the child is ended by a signal or it exits
    // nonzero; short-circuiting skips waitpid when nothing was spawned.
    if (spawned != 0 || waitpid(child, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(arguments.front() + " failed");
}

// `text` spoken by espeak-ng into a WAV file (22050 Hz mono).
inline void speak(const std::string& text, const std::filesystem::path& wav) {
    // -w makes espeak-ng write the WAV file instead of playing the sound.
    run({"espeak-ng", "-w", wav.string(), text});
}

// Interleaved 16-bit samples as float buffers of `frames` frames (the last one may be shorter),
// the way a microphone tap delivers them.
inline std::vector<media::AudioPCMBuffer> buffersOf(const std::vector<std::int16_t>& samples, int sampleRate,
                                                   int channels, std::size_t frames = 1024) {
    std::vector<media::AudioPCMBuffer> buffers;
    // Counts whole frames only; samples that do not complete a frame are ignored.
    const std::size_t total = samples.size() / static_cast<std::size_t>(channels);
    for (std::size_t start = 0; start < total; start += frames) {
        media::AudioPCMBuffer buffer;
        buffer.format = media::AudioFormat{static_cast<double>(sampleRate), channels};
        buffer.channels.assign(channels, {});
        // With 2500 frames and frames = 1024 this gives buffers of 1024, 1024 and 452 frames.
        for (std::size_t frame = start; frame < std::min(total, start + frames); ++frame)
            for (int c = 0; c < channels; ++c)
                buffer.channels[c].push_back(samples[frame * channels + c] / 32768.0f);
        buffers.push_back(std::move(buffer));
    }
    return buffers;
}

}  // namespace speech_audio
