#pragma once

// Movies and sounds for the media tests, made with the ffmpeg command line, and ways to read
// back what an export wrote: decoded pictures, sound levels and ffprobe's description.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <future>
#include <stdexcept>
#include <string>
#include <vector>

#include <asio/awaitable.hpp>
#include <asio/co_spawn.hpp>
#include <asio/use_future.hpp>
#include <nlohmann/json.hpp>

#include "test_support.hpp"

namespace media::testing {

// A fresh folder under the system's temporary folder, removed with everything in it.
using foundation::testing::TemporaryDirectory;

// Runs `work` on `executor` and waits for it, returning its result or rethrowing its error.
template <typename T, typename Executor>
T runOn(Executor executor, asio::awaitable<T> work) {
    auto future = asio::co_spawn(executor, std::move(work), asio::use_future);
    if (future.wait_for(std::chrono::minutes(3)) != std::future_status::ready) {
        throw std::runtime_error("the coroutine did not finish in time");
    }
    return future.get();
}

// Runs a program with its arguments (no shell) and returns what it printed; throws when it
// cannot run or exits with a failure.
std::string runProgram(const std::vector<std::string>& arguments);

// A movie of `width` × `height` whose quadrants are red (top left), green (top right), blue
// (bottom left) and yellow (bottom right), with a 440 Hz tone when asked. H.264 in MPEG-4.
void makeQuadrantMovie(const std::filesystem::path& file, int width, int height, double seconds, bool withTone);
// The same picture for a portrait display of `width` × `height`, stored on its side with a
// display matrix that turns it upright, as a phone records in portrait.
void makeTurnedQuadrantMovie(const std::filesystem::path& file, int width, int height, double seconds);
// A tone without a picture; the extension picks the format (".wav", ".m4a", ".mov").
void makeTone(const std::filesystem::path& file, double seconds, int frequency = 440);

struct Rgb {
    int red = 0;
    int green = 0;
    int blue = 0;
};

inline const Rgb kRed{255, 0, 0};
inline const Rgb kGreen{0, 128, 0};
inline const Rgb kBlue{0, 0, 255};
inline const Rgb kYellow{255, 255, 0};

// One decoded picture of a movie, as 8-bit RGB.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;

    Rgb at(int x, int y) const;
};
// The picture of `movie` shown at `seconds`, `width` × `height` pixels.
Picture frameAt(const std::filesystem::path& movie, double seconds, int width, int height);

// ffprobe's description of the streams and the format of a file.
nlohmann::json probe(const std::filesystem::path& file);

// The loudest sample between `from` and `to` seconds of a file's sound, in dBFS (−∞ for silence).
double peakLevel(const std::filesystem::path& file, double from, double to);

// Loosely equal colours: each component within `tolerance`.
bool looksLike(Rgb actual, Rgb expected, int tolerance = 48);

}  // namespace media::testing
