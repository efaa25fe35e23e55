// The translator's real load on the movie composer: both result movies of a 30-second
// 1280 × 720 recording (one plain, one with the watermark), composed at once on one composer,
// with three subtitles and two cat sounds as the sound track. Measured against the ffmpeg
// command line doing the same two encodes at once with the same x265 and AAC settings (crop,
// watermark, text, sound). The two take turns, five times each, so that a change in the
// machine's load falls on both; compare the medians. Counters: the medians of the wall-clock
// and processor (user + system) seconds of each side, their ratios, the most memory resident
// at once (this process for the composer, the two processes together for the command line)
// and both movies' sizes in bytes.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <asio/co_spawn.hpp>
#include <asio/use_future.hpp>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "calvane/movie_composer.hpp"
#include "foundation/bundle.hpp"
#include "graphics/image.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// The settings both sides encode with: the export preset's x265 speed and rate factor.
constexpr const char* kPreset = "superfast";
constexpr const char* kRateFactor = "22";

// The export's x265 parameters: each of the two encoders has half of the processors.
std::string x265Parameters() {
    const unsigned processors = std::max(1u, std::thread::hardware_concurrency());
    return "log-level=error:pools=" + std::to_string(std::max(1u, processors / 2));
}

struct Child {
    pid_t pid = 0;
};

Child start(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    Child child;
    if (posix_spawnp(&child.pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        throw std::runtime_error("cannot run " + arguments.front());
    }
    return child;
}

// Waits for the child; returns its peak resident memory in MB, and its use of the machine in
// `usage`.
double finish(const Child& child, rusage& usage) {
    int status = 0;
    if (wait4(child.pid, &status, 0, &usage) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error("a child process failed");
    }
    return usage.ru_maxrss / 1024.0;
}

void run(const std::vector<std::string>& arguments) {
    rusage ignored{};
    finish(start(arguments), ignored);
}

// The recording, the sounds and the watermark, made once.
struct Load {
    fs::path folder;
    fs::path recording;
    fs::path bundle;
    fs::path watermark;
    // Short enough to stay on one line, as the command line's text does.
    std::vector<calvane::Subtitle> subtitles{{"Hello kitty", 1.5}, {"Any treats", 6.0}, {"Dinner time", 8.0}};
    std::vector<std::string> sounds{"chirp.wav", "purr.wav"};

    Load() {
        std::string pattern = (fs::temp_directory_path() / "quimbel-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a folder");
        folder = pattern;
        recording = folder / "recording.mov";
        bundle = folder / "bundle";
        fs::create_directories(bundle);
        fs::create_directories(folder / "home");
        watermark = fs::path(QUIMBEL_BENCH_RESOURCES) / "movie_watermark.png";
        const std::vector<std::string> quiet = {"ffmpeg", "-hide_banner", "-loglevel", "error", "-y"};
        auto ffmpeg = [&](std::vector<std::string> arguments) {
            arguments.insert(arguments.begin(), quiet.begin(), quiet.end());
            run(arguments);
        };
        // The desktop recorder writes H.264 without sound in advanced mode.
        ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=1280x720:rate=30", "-t", "30", "-c:v", "libx264", "-preset",
                "veryfast", "-pix_fmt", "yuv420p", recording.string()});
        // The sounds' bundle also holds the app's fonts, as the real one does.
        fs::create_directory_symlink(fs::path(QUIMBEL_BENCH_RESOURCES) / "fonts", bundle / "fonts");
        ffmpeg({"-f", "lavfi", "-i", "sine=frequency=660:duration=4", (bundle / "chirp.wav").string()});
        ffmpeg({"-f", "lavfi", "-i", "anoisesrc=duration=5:amplitude=0.2", (bundle / "purr.wav").string()});
        setenv("QUIMBEL_HOME", (folder / "home").c_str(), 1);
        setenv("QUIMBEL_HEVC_PRESET", kPreset, 1);
        foundation::Bundle::setMain(bundle);
    }
    ~Load() {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    fs::path documents() const { return folder / "home" / "Documents"; }
    void clearOutputs() const {
        std::error_code ignored;
        for (const char* name : {"translation-ui.mov", "translation-share.mov", "cli-ui.mp4", "cli-share.mp4"}) {
            fs::remove(documents() / name, ignored);
        }
    }

    // One ffmpeg command that makes what the composer makes for one movie.
    std::vector<std::string> commandLine(bool withWatermark, const fs::path& output) const {
        // The subtitles' begins and ends as the composer times them (0.8 s earlier, 99 % shown).
        const double begins[] = {0.7, 6.7, 14.7};
        const double ends[] = {6.7, 14.7, 30.0};
        std::string picture = "[0:v]crop=720:720";
        for (std::size_t index = 0; index < subtitles.size(); ++index) {
            const double shownUntil = begins[index] + 0.99 * (ends[index] - begins[index]);
            picture += ",drawtext=font=sans-serif:fontsize=72:fontcolor=white:text='" + subtitles[index].text +
                       "':x=(w-text_w)/2+16:y=h-32-text_h:enable='between(t," + std::to_string(begins[index]) + "," +
                       std::to_string(shownUntil) + ")'";
        }
        std::string graph;
        if (withWatermark) {
            graph = "[3:v]scale=200:50,format=rgba,colorchannelmixer=aa=0.8[mark];" + picture + "[text];" +
                    "[text][mark]overlay=W-240:40,format=yuv420p[v];";
        } else {
            graph = picture + ",format=yuv420p[v];";
        }
        graph += "[1:a][2:a]concat=n=2:v=0:a=1,aresample=48000,apad,atrim=0:30[a]";
        std::vector<std::string> command = {"ffmpeg", "-hide_banner", "-loglevel", "error", "-y",
                                            "-i", recording.string(), "-i", (bundle / "chirp.wav").string(),
                                            "-i", (bundle / "purr.wav").string()};
        if (withWatermark) {
            command.insert(command.end(), {"-i", watermark.string()});
        }
        command.insert(command.end(), {"-filter_complex", graph, "-map", "[v]", "-map", "[a]", "-c:v", "libx265",
                                       "-preset", kPreset, "-crf", kRateFactor, "-x265-params", x265Parameters(),
                                       "-tag:v", "hvc1", "-r", "30", "-c:a", "aac", "-b:a", "160k", "-ac", "2",
                                       "-f", "mp4", output.string()});
        return command;
    }
};

Load& load() {
    static Load shared;
    return shared;
}

double peakResidentMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

double processorSeconds(const rusage& usage) {
    auto seconds = [](const timeval& time) { return static_cast<double>(time.tv_sec) + time.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double secondsSince(std::chrono::steady_clock::time_point began) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
}

struct Measured {
    double wallSeconds = 0;
    double cpuSeconds = 0;
};

Measured composeBothMovies(const Load& fixture, const graphics::Image& watermark) {
    const auto recording = foundation::URL::fileURL(fixture.recording);
    auto composer = std::make_shared<calvane::MovieComposer>();
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    const auto began = std::chrono::steady_clock::now();
    auto plain = asio::co_spawn(concurrency::sharedPool(),
                                composer->compose(recording, fixture.subtitles, calvane::UISizes(156, 285),
                                                  fixture.sounds, std::nullopt, std::nullopt, "translation-ui.mov"),
                                asio::use_future);
    auto marked = asio::co_spawn(concurrency::sharedPool(),
                                 composer->compose(recording, fixture.subtitles, calvane::UISizes(156, 285),
                                                   fixture.sounds, std::nullopt, watermark, "translation-share.mov"),
                                 asio::use_future);
    plain.get();
    marked.get();
    Measured measured;
    measured.wallSeconds = secondsSince(began);
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    measured.cpuSeconds = processorSeconds(after) - processorSeconds(before);
    return measured;
}

// Also raises `peak` to the two processes' resident memory together.
Measured commandLineBothMovies(const Load& fixture, double& peak) {
    fs::create_directories(fixture.documents());
    const auto began = std::chrono::steady_clock::now();
    const Child plain = start(fixture.commandLine(false, fixture.documents() / "cli-ui.mp4"));
    const Child marked = start(fixture.commandLine(true, fixture.documents() / "cli-share.mp4"));
    rusage plainUsage{};
    rusage markedUsage{};
    const double both = finish(plain, plainUsage) + finish(marked, markedUsage);
    Measured measured;
    measured.wallSeconds = secondsSince(began);
    measured.cpuSeconds = processorSeconds(plainUsage) + processorSeconds(markedUsage);
    peak = std::max(peak, both);
    return measured;
}

void ComposerAgainstCommandLine(benchmark::State& state) {
    constexpr int kPairs = 5;
    const Load& fixture = load();
    const auto watermark = graphics::Image::fromFile(fixture.watermark);
    std::vector<double> composerWall, composerProcessor, commandLineWall, commandLineProcessor;
    double commandLinePeak = 0;
    for (auto _ : state) {
        for (int pair = 0; pair < kPairs; ++pair) {
            fixture.clearOutputs();
            const Measured composer = composeBothMovies(fixture, watermark);
            composerWall.push_back(composer.wallSeconds);
            composerProcessor.push_back(composer.cpuSeconds);
            const Measured commandLine = commandLineBothMovies(fixture, commandLinePeak);
            commandLineWall.push_back(commandLine.wallSeconds);
            commandLineProcessor.push_back(commandLine.cpuSeconds);
        }
    }
    auto& counters = state.counters;
    counters["composer_s"] = median(composerWall);
    counters["command_line_s"] = median(commandLineWall);
    counters["wall_ratio"] = median(composerWall) / median(commandLineWall);
    counters["composer_cpu_s"] = median(composerProcessor);
    counters["command_line_cpu_s"] = median(commandLineProcessor);
    counters["cpu_ratio"] = median(composerProcessor) / median(commandLineProcessor);
    counters["peak_rss_mb"] = peakResidentMegabytes();
    counters["command_line_peak_rss_mb"] = commandLinePeak;
    const auto size = [&](const char* name) {
        return static_cast<double>(fs::file_size(fixture.documents() / name));
    };
    counters["ui_movie_bytes"] = size("translation-ui.mov");
    counters["share_movie_bytes"] = size("translation-share.mov");
    counters["command_line_ui_bytes"] = size("cli-ui.mp4");
    counters["command_line_share_bytes"] = size("cli-share.mp4");
}

}  // namespace

BENCHMARK(ComposerAgainstCommandLine)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
