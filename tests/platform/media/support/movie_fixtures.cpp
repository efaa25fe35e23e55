/*
 * Makes movies and tones for the media tests by running ffmpeg as a child process, then reads back
 * what a file holds by running ffmpeg or ffprobe again. Every helper here that touches a file goes
 * through runProgram, which captures the child's standard output and throws when the child cannot
 * start or exits with a failure. The movie makers assemble argument lists from kQuiet, the four
 * colour inputs of quadrantInputs and the kQuadrants filter graph. Picture, Rgb and looksLike then
 * let a test compare decoded pixels with the expected quadrant colours.
 */
#include "movie_fixtures.hpp"

#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <limits>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Handed to posix_spawnp so the child runs with this process's environment.
extern char** environ;

namespace media::testing {

// Nothing goes through a shell, so an argument with spaces or quotes reaches the program
// unchanged; the program is found on PATH by its first argument.
std::string runProgram(const std::vector<std::string>& arguments) {
    int output[2];
    if (::pipe(output) != 0) throw std::runtime_error("cannot make a pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // In the child, the pipe's write end becomes standard output; both original pipe descriptors
    // are then closed there, so the child keeps only descriptor 1.
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, output[0]);
    posix_spawn_file_actions_addclose(&actions, output[1]);

    std::vector<char*> argv;
    // posix_spawnp takes non-const pointers but does not change the strings; they stay valid
    // because `arguments` outlives the call.
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(output[1]);
    if (spawned != 0) {
        ::close(output[0]);
        throw std::runtime_error("cannot run " + arguments.front());
    }

    std::string printed;
    char buffer[65536];
    ssize_t count = 0;
    while ((count = ::read(output[0], buffer, sizeof buffer)) > 0) printed.append(buffer, static_cast<std::size_t>(count));
    ::close(output[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child killed by a signal counts as a failure just like a nonzero exit, and whatever it
    // printed is dropped.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::string command;
        for (const std::string& argument : arguments) command += argument + " ";
        throw std::runtime_error("failed: " + command);
    }
    return printed;
}

namespace {

// `-y` lets ffmpeg overwrite an existing output file, and the log level keeps everything except
// errors off standard error.
const std::vector<std::string> kQuiet = {"ffmpeg", "-hide_banner", "-loglevel", "error", "-y"};

std::vector<std::string> ffmpeg(std::initializer_list<std::string> arguments) {
    std::vector<std::string> command = kQuiet;
    command.insert(command.end(), arguments);
    return command;
}

// The four-colour picture as a filter graph over four colour sources of `width/2` × `height/2`.
std::vector<std::string> quadrantInputs(int width, int height, double seconds) {
    const std::string size = std::to_string(width / 2) + "x" + std::to_string(height / 2);
    const std::string length = std::to_string(seconds);
    std::vector<std::string> inputs;
    for (const char* colour : {"red", "green", "blue", "yellow"}) {
        for (const std::string& part :
             {std::string("-f"), std::string("lavfi"), std::string("-t"), length, std::string("-i"),
              "color=c=" + std::string(colour) + ":s=" + size + ":r=30"}) {
            inputs.push_back(part);
        }
    }
    return inputs;
}

// Inputs 0 and 1 side by side on top, 2 and 3 below, stacked into one picture.
const std::string kQuadrants = "[0][1]hstack[top];[2][3]hstack[bottom];[top][bottom]vstack";

}  // namespace

void makeQuadrantMovie(const std::filesystem::path& file, int width, int height, double seconds, bool withTone) {
    std::vector<std::string> command = kQuiet;
    const auto inputs = quadrantInputs(width, height, seconds);
    command.insert(command.end(), inputs.begin(), inputs.end());
    if (withTone) {
        for (const std::string& part : {std::string("-f"), std::string("lavfi"), std::string("-i"),
                                        "sine=frequency=440:sample_rate=48000:duration=" + std::to_string(seconds)}) {
            command.push_back(part);
        }
    }
    for (const std::string& part :
         {std::string("-filter_complex"), kQuadrants + ",format=yuv420p[picture]", std::string("-map"),
          std::string("[picture]")}) {
        command.push_back(part);
    }
    if (withTone) {
        for (const char* part : {"-map", "4:a", "-c:a", "aac"}) command.push_back(part);
    }
    for (const char* part : {"-c:v", "libx264", "-preset", "ultrafast", "-r", "30"}) command.push_back(part);
    command.push_back(file.string());
    runProgram(command);
}

void makeTurnedQuadrantMovie(const std::filesystem::path& file, int width, int height, double seconds) {
    // The intermediate file sits next to the target and is deleted once the remux has read it.
    const std::filesystem::path upright = file.string() + ".stored.mp4";
    std::vector<std::string> command = kQuiet;
    const auto inputs = quadrantInputs(width, height, seconds);
    command.insert(command.end(), inputs.begin(), inputs.end());
    // Stored turned a quarter turn anticlockwise; the display matrix turns it back.
    command.push_back("-filter_complex");
    // transpose=2 lays the stacked picture on its side, so for 320 × 240 the stored frames are 240
    // wide and 320 high.
    command.push_back(kQuadrants + ",transpose=2,format=yuv420p[picture]");
    for (const char* part : {"-map", "[picture]", "-c:v", "libx264", "-preset", "ultrafast", "-r", "30"}) {
        command.push_back(part);
    }
    command.push_back(upright.string());
    runProgram(command);
    // The second pass copies the streams without re-encoding and only adds the rotation tag to the
    // first video stream.
    runProgram(ffmpeg({"-i", upright.string(), "-c", "copy", "-metadata:s:v:0", "rotate=-90", file.string()}));
    std::filesystem::remove(upright);
}

void makeTone(const std::filesystem::path& file, double seconds, int frequency) {
    std::vector<std::string> command = ffmpeg(
        {"-f", "lavfi", "-i",
         "sine=frequency=" + std::to_string(frequency) + ":sample_rate=48000:duration=" + std::to_string(seconds)});
    // Only a ".wav" target keeps ffmpeg's own choice of codec; ".m4a", ".mov" and any other
    // extension get AAC.
    if (file.extension() != ".wav") {
        for (const char* part : {"-c:a", "aac"}) command.push_back(part);
    }
    command.push_back(file.string());
    runProgram(command);
}

Rgb Picture::at(int x, int y) const {
    // Rows are stored top to bottom, three bytes per pixel: with width 4, pixel (1, 2) starts at
    // (2 × 4 + 1) × 3 = 27. at() on the vector throws for a position beyond the pixels.
    const std::size_t offset = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3;
    return {pixels.at(offset), pixels.at(offset + 1), pixels.at(offset + 2)};
}

Picture frameAt(const std::filesystem::path& movie, double seconds, int width, int height) {
    // `-ss` before `-i` seeks the input, and the one frame is written to standard output as raw
    // RGB with no header, so the printed bytes are the pixels.
    const std::string printed = runProgram(ffmpeg({"-ss", std::to_string(seconds), "-i", movie.string(), "-frames:v",
                                                   "1", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"}));
    Picture picture{width, height, std::vector<std::uint8_t>(printed.begin(), printed.end())};
    // The size is not passed to ffmpeg; a frame decoded at any other size is refused here rather
    // than read with the wrong stride.
    if (picture.pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3) {
        throw std::runtime_error("the picture of " + movie.string() + " has another size");
    }
    return picture;
}

nlohmann::json probe(const std::filesystem::path& file) {
    return nlohmann::json::parse(runProgram(
        {"ffprobe", "-v", "error", "-show_streams", "-show_format", "-of", "json", file.string()}));
}

double peakLevel(const std::filesystem::path& file, double from, double to) {
    // The audio is trimmed to [from, to) and the video stream dropped; astats with reset=0 keeps a
    // running peak, and ametadata prints it to standard output, which runProgram captures.
    std::vector<std::string> command = {"ffmpeg", "-hide_banner", "-nostats", "-loglevel", "error", "-ss", std::to_string(from),
                                        "-t",     std::to_string(to - from), "-i", file.string(), "-vn",
                                        "-af",    "astats=metadata=1:reset=0,ametadata=print:key=lavfi.astats.Overall.Peak_level:file=-",
                                        "-f",     "null", "-"};
    const std::string printed = runProgram(command);
    // Every line "lavfi.astats.Overall.Peak_level=<dB>" holds the peak so far; the last one counts.
    const std::string key = "lavfi.astats.Overall.Peak_level=";
    double peak = -std::numeric_limits<double>::infinity();
    // Each match overwrites `peak`, so the value left is the last one printed; with no match at
    // all the result stays −∞.
    for (std::size_t at = printed.find(key); at != std::string::npos; at = printed.find(key, at + 1)) {
        const std::string value = printed.substr(at + key.size(), printed.find('\n', at) - at - key.size());
        // "-inf" is the text for silence; it maps to −∞ and every other value goes through
        // std::stod.
        peak = value == "-inf" ? -std::numeric_limits<double>::infinity() : std::stod(value);
    }
    return peak;
}

bool looksLike(Rgb actual, Rgb expected, int tolerance) {
    // Each channel is compared alone: with the default 48, {10, 150, 5} looks like kGreen {0, 128,
    // 0}, since 10, 22 and 5 are all within 48.
    return std::abs(actual.red - expected.red) <= tolerance && std::abs(actual.green - expected.green) <= tolerance &&
           std::abs(actual.blue - expected.blue) <= tolerance;
}

}  // namespace media::testing
