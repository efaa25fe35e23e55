// A 30-second recording of a paced 1280x720, 30 fps camera, as the translator makes it: the
// pictures in the movie against its length at 30 fps, and the process's CPU use.
#include <chrono>
#include <cmath>
#include <filesystem>
#include <future>
#include <thread>

#include <asio/co_spawn.hpp>
#include <asio/use_future.hpp>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

extern "C" {
#include <libavformat/avformat.h>
}

#include "media/capture_device.hpp"
#include "media/capture_session.hpp"
#include "ostrev/advanced_media_recorder.hpp"

namespace {

// How long the recorder runs between its start and stop calls; the measured wall time also
// includes those two awaited calls, so it comes out slightly above this.
constexpr auto kRecording = std::chrono::seconds(30);
// Matches the `rate=30` of the camera's lavfi source, and turns the video track's length into the
// number of pictures it should hold.
constexpr double kFrameRate = 30;

// User plus system time of the whole process, over all its threads, so camera, recorder and
// preview work are all counted; callers take the difference of two readings.
double processCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct RecordedPictures {
    long frames = 0;
    double seconds = 0;  // the video track's duration
};

// Reads the finished file packet by packet and counts the video packets; if the file cannot be
// opened, both fields stay zero, and without video packets the length stays zero too.
RecordedPictures recordedPictures(const std::filesystem::path& movie) {
    RecordedPictures recorded;
    AVFormatContext* context = nullptr;
    std::string url = "file:" + movie.string();
    if (avformat_open_input(&context, url.c_str(), nullptr, nullptr) < 0) return recorded;
    avformat_find_stream_info(context, nullptr);
    AVPacket* packet = av_packet_alloc();
    while (av_read_frame(context, packet) >= 0) {
        const AVStream& stream = *context->streams[packet->stream_index];
        if (stream.codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
            ++recorded.frames;
            // The track's duration in seconds, from its time base: for example, 900 ticks in a
            // time base of 1/30 give 30 s.
            recorded.seconds = static_cast<double>(stream.duration) * av_q2d(stream.time_base);
        }
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    avformat_close_input(&context);
    return recorded;
}

// Runs the operation on the shared pool and blocks the calling thread until it finishes; `get()`
// rethrows any exception it ended with.
template <typename T>
T run(asio::awaitable<T> operation) {
    return asio::co_spawn(concurrency::sharedPool().get_executor(), std::move(operation), asio::use_future).get();
}

// With `preview`, the screen's share is added: every picture is also turned into the preview's
// pixels, as the camera view does.
void recordThirtySeconds(benchmark::State& state, bool preview) {
    // The process id in the folder name keeps runs of the benchmark from sharing one folder.
    auto directory = std::filesystem::temp_directory_path() / ("capture-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(directory);
    auto movie = foundation::URL::fileURL(directory / "recording.mov");
    for (auto _ : state) {
        // Removing the last iteration's movie makes sure the count below reads only this
        // recording.
        std::filesystem::remove(movie.path());
        auto session = std::make_shared<media::CaptureSession>();
        auto camera = media::CaptureDevice::open({media::DeviceFormat::lavfi, "testsrc2=size=1280x720:rate=30"},
                                                 media::MediaType::video, media::CaptureDevicePosition::front);
        session->addInput(media::CaptureDeviceInput::make(camera));
        auto recorder = ostrev::AdvancedMediaRecorder::make(session);
        concurrency::Cancellable previewing;
        if (preview) {
            auto* watched = session.get();
            // Reads the newest frame on each new picture; `DoNotOptimize` keeps that read from
            // being dropped.
            previewing =
                session->observeVideoFrames([watched] { benchmark::DoNotOptimize(watched->latestVideoFrame()); });
        }
        session->startRunning();

        // The readings start after the session is already running, so camera start-up is left out
        // of the CPU and wall figures.
        double cpuBefore = processCpuSeconds();
        auto wallBefore = std::chrono::steady_clock::now();
        run(recorder->start(movie));
        std::this_thread::sleep_for(kRecording);
        run(recorder->stop());
        double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
        double cpu = processCpuSeconds() - cpuBefore;
        session->stopRunning();

        // A picture the camera made too late is missing from a movie that still lasts as long.
        auto recorded = recordedPictures(movie.path());
        state.SetIterationTime(wall);
        state.counters["frames"] = static_cast<double>(recorded.frames);
        state.counters["seconds"] = recorded.seconds;
        // Expected pictures minus those found: 30.0 s × 30 = 900 expected, 880 counted gives 20;
        // more pictures than the length implies counts as 0, not a negative number.
        state.counters["dropped"] = std::max(0.0, std::round(recorded.seconds * kFrameRate) - recorded.frames);
        // Average processors busy during the recording: 15 s of CPU over 30 s of wall time gives
        // 0.5.
        state.counters["cores"] = cpu / wall;
    }
    std::filesystem::remove_all(directory);
}

void BM_Record720p30(benchmark::State& state) {
    recordThirtySeconds(state, false);
}
void BM_Record720p30WithPreview(benchmark::State& state) {
    recordThirtySeconds(state, true);
}

// With manual time, the reported time is the wall time given to `SetIterationTime`, one 30-second
// recording per run.
BENCHMARK(BM_Record720p30)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_Record720p30WithPreview)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
