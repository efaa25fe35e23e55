// The translator's real load on the movie composer: both result movies of a 30-second
// 1280 × 720 recording (one plain, one with the watermark), composed at once on one composer,
// with three subtitles and two cat sounds as the sound track. Measured against the ffmpeg
// command line doing the same two encodes at once with the same x265 and AAC settings (crop,
// watermark, text, sound). Each is timed three times; compare the medians. The peak_rss_mb
// counter is the most memory resident at once: this process for the composer, the two
// processes together for the command line.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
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

// Waits for the child; returns its peak resident memory in MB.
double finish(const Child& child) {
    int status = 0;
    rusage usage{};
    if (wait4(child.pid, &status, 0, &usage) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error("a child process failed");
    }
    return usage.ru_maxrss / 1024.0;
}

void run(const std::vector<std::string>& arguments) { finish(start(arguments)); }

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

void ComposeBothMovies(benchmark::State& state) {
    const Load& fixture = load();
    const auto watermark = graphics::Image::fromFile(fixture.watermark);
    const auto recording = foundation::URL::fileURL(fixture.recording);
    for (auto _ : state) {
        state.PauseTiming();
        fixture.clearOutputs();
        auto composer = std::make_shared<calvane::MovieComposer>();
        state.ResumeTiming();
        auto plain = asio::co_spawn(concurrency::sharedPool(),
                                    composer->compose(recording, fixture.subtitles, calvane::UISizes(156, 285),
                                                      fixture.sounds, std::nullopt, std::nullopt, "translation-ui.mov"),
                                    asio::use_future);
        auto marked = asio::co_spawn(concurrency::sharedPool(),
                                     composer->compose(recording, fixture.subtitles, calvane::UISizes(156, 285),
                                                       fixture.sounds, std::nullopt, watermark,
                                                       "translation-share.mov"),
                                     asio::use_future);
        plain.get();
        marked.get();
    }
    state.counters["peak_rss_mb"] = peakResidentMegabytes();
}

void CommandLineBothMovies(benchmark::State& state) {
    const Load& fixture = load();
    double peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fixture.clearOutputs();
        fs::create_directories(fixture.documents());
        state.ResumeTiming();
        const Child plain = start(fixture.commandLine(false, fixture.documents() / "cli-ui.mp4"));
        const Child marked = start(fixture.commandLine(true, fixture.documents() / "cli-share.mp4"));
        const double both = finish(plain) + finish(marked);
        peak = std::max(peak, both);
    }
    state.counters["peak_rss_mb"] = peak;
}

}  // namespace

BENCHMARK(ComposeBothMovies)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1)->Repetitions(3);
BENCHMARK(CommandLineBothMovies)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1)->Repetitions(3);
