#include "media/export_session.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <future>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <asio/cancellation_state.hpp>
#include <asio/this_coro.hpp>

#include "../capture/ffmpeg.hpp"
#include "audio_mix.hpp"
#include "concurrency/continuation.hpp"
#include "concurrency/task.hpp"
#include "foundation/logger.hpp"
#include "foundation/process_info.hpp"
#include "foundation/partial_file.hpp"
#include "frame_queue.hpp"
#include "media/media_error.hpp"
#include "movie_encoder.hpp"
#include "picture_compositor.hpp"

namespace media {

namespace {

// "HEVC highest quality": the best x265 preset with which both result movies of a 10-second
// recording are ready within three seconds of its final transcript on an eight-core machine
// (veryfast takes 3.2), at a rate factor that keeps the picture clean.
constexpr const char* kDefaultHevcPreset = "superfast";
constexpr double kHevcRateFactor = 22;
constexpr int kAudioSampleRate = 48'000;
// Pictures handed to the encoder at a time; about twice as many are drawn ahead of it.
constexpr std::size_t kPictureBatch = 4;

std::string hevcPreset() {
    static const std::array<std::string_view, 10> known = {"ultrafast", "superfast", "veryfast", "faster", "fast",
                                                           "medium",    "slow",      "slower",   "veryslow", "placebo"};
    const auto wanted = foundation::ProcessInfo::environment("QUIMBEL_HEVC_PRESET");
    if (!wanted || wanted->empty()) return kDefaultHevcPreset;
    if (std::find(known.begin(), known.end(), *wanted) != known.end()) return *wanted;
    foundation::Logger("Platform", "ExportSession")
        .error("QUIMBEL_HEVC_PRESET=%s is no x265 preset; using %s", *wanted, kDefaultHevcPreset);
    return kDefaultHevcPreset;
}

// The app makes its two result movies at once, and x265 gives each encoder a worker per
// processor unless told otherwise: two encoders with a worker per processor each are slower
// together than when each takes half of the processors.
int encoderThreads() {
    const int processors = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    return std::max(1, processors / 2);
}

// Hands the memory the C library keeps in its heaps back to the system, one export at a time:
// two exports that end together would otherwise trim at once, which glibc's malloc_trim does not
// survive when AddressSanitizer stands in for its allocator.
void trimHeap() {
    static std::mutex trimming;
    std::lock_guard lock(trimming);
    malloc_trim(0);
}

// The number of pixels for a length in points, made even (4:2:0 pictures need it).
int evenPixels(double points, double scale) {
    const auto pixels = static_cast<int>(std::lround(points * scale));
    return std::max(2, pixels - pixels % 2);
}

std::int64_t frameCount(Time duration, Time frameDuration) {
    const double frames = duration.seconds() / frameDuration.seconds();
    return static_cast<std::int64_t>(std::ceil(frames - 1e-6));
}

// Without a video composition the first video track shows as stored.
VideoComposition plainVideoComposition(const Composition& composition) {
    VideoComposition plain;
    const auto tracks = composition.tracks(MediaType::video);
    const auto& track = tracks.front();
    if (!track->segments().empty()) plain.renderSize = track->segments().front().source.info().naturalSize;
    VideoCompositionInstruction instruction;
    instruction.timeRange = TimeRange(Time::zero(), composition.duration());
    instruction.layerInstructions.emplace_back(track->trackID());
    plain.instructions.push_back(std::move(instruction));
    return plain;
}

// A file beside the output that the export writes first; removed unless it was renamed.
class PartialFile {
public:
    // Made with the mode any new file gets, which the result keeps when it is renamed.
    explicit PartialFile(const std::filesystem::path& output) {
        try {
            const auto file = foundation::createPartialFile(output);
            close(file.descriptor);
            path_ = file.path;
        } catch (const foundation::Error& error) {
            throw MediaError(MediaError::exportFailed, "Cannot write beside " + output.string() + ": " + error.what());
        }
    }
    ~PartialFile() {
        if (!path_.empty()) std::remove(path_.c_str());
    }
    PartialFile(const PartialFile&) = delete;
    PartialFile& operator=(const PartialFile&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // Gives the file its final name, unless a file already has that name.
    void moveTo(const std::filesystem::path& output) {
        if (renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, output.c_str(), RENAME_NOREPLACE) != 0) {
            const int error = errno;
            if (error == EEXIST) {
                throw MediaError(MediaError::outputFileExists, "A file already exists at " + output.string());
            }
            throw MediaError(MediaError::exportFailed, "Cannot write " + output.string() + ": " + std::strerror(error));
        }
        path_.clear();
    }

private:
    std::filesystem::path path_;
};

}  // namespace

// One export: decodes and draws the pictures on one thread, mixes and encodes the sound on
// another, encodes the pictures and writes the file on the session's worker, and reports to
// the waiting caller at the end.
struct ExportSession::Job {
    std::shared_ptr<const Composition> timeline;
    VideoComposition videoComposition;
    std::filesystem::path output;
    // Set when the waiting task is cancelled: the job stops at its next picture and throws
    // CancellationError; the partial file goes with it.
    std::atomic<bool> cancelled{false};

    void throwIfCancelled() const {
        if (cancelled) throw concurrency::CancellationError();
    }

    void run(const concurrency::CheckedContinuation<void>& done) {
        std::exception_ptr failure;
        try {
            write();
        } catch (...) {
            failure = std::current_exception();
        }
        // The encoder's picture buffers are large, and the C library keeps what they freed in
        // its heaps: handed back now, the process does not grow by tens of megabytes per movie.
        trimHeap();
        if (failure) {
            done.resumeThrowing(failure);
        } else {
            done.resume();
        }
    }

    void write() {
        const Time duration = timeline->duration();
        if (duration <= Time::zero()) throw MediaError(MediaError::exportFailed, "The composition is empty");
        const graphics::Size renderSize = videoComposition.renderSize;
        if (!(renderSize.width > 0 && renderSize.height > 0 && videoComposition.frameDuration > Time::zero())) {
            throw MediaError(MediaError::exportFailed, "The video composition has no picture size or frame rate");
        }

        const Time frameDuration = videoComposition.frameDuration;
        const std::int64_t frames = frameCount(duration, frameDuration);
        composition::HevcSettings settings;
        settings.width = evenPixels(renderSize.width, videoComposition.renderScale);
        settings.height = evenPixels(renderSize.height, videoComposition.renderScale);
        settings.frameDuration = AVRational{static_cast<int>(frameDuration.value()), frameDuration.timescale()};
        settings.preset = hevcPreset();
        settings.crf = kHevcRateFactor;
        settings.threads = encoderThreads();

        const bool withSound = !timeline->tracks(MediaType::audio).empty();
        PartialFile partial(output);
        composition::MovieEncoder encoder(partial.path(), settings,
                                          withSound ? std::optional<int>(kAudioSampleRate) : std::nullopt);

        // The sound is mixed and encoded beside the pictures; both threads end before the
        // encoder does.
        std::jthread sound;
        if (withSound) {
            const auto samples = static_cast<std::int64_t>(
                std::llround(static_cast<double>(frames) * frameDuration.seconds() * kAudioSampleRate));
            sound = std::jthread([&, samples] {
                try {
                    encoder.encodeAudio(composition::mixAudio(*timeline, samples, kAudioSampleRate));
                } catch (...) {
                    encoder.abandonAudio(std::current_exception());
                }
            });
        }

        composition::FrameQueue queue(kPictureBatch);
        std::thread pictures([&] {
            try {
                composition::PictureCompositor compositor(timeline, videoComposition, settings.width,
                                                          settings.height);
                for (std::int64_t index = 0; index < frames; ++index) {
                    throwIfCancelled();
                    const Time time(index * frameDuration.value(), frameDuration.timescale());
                    if (!queue.push(compositor.draw(time))) return;
                }
                queue.finish();
            } catch (...) {
                queue.finish(std::current_exception());
            }
        });
        try {
            while (auto picture = queue.pop()) {
                throwIfCancelled();
                encoder.encodeVideo(picture->get());
            }
            encoder.finish();
        } catch (...) {
            queue.stop();
            pictures.join();
            throw;
        }
        pictures.join();
        // The last moment a cancellation keeps the movie from appearing.
        throwIfCancelled();
        partial.moveTo(output);
    }
};

std::shared_ptr<ExportSession> ExportSession::make(std::shared_ptr<const Composition> composition, ExportPreset preset) {
    capture::initialiseFFmpeg();
    if (!composition || composition->tracks(MediaType::video).empty()) return nullptr;
    if (!avcodec_find_encoder_by_name("libx265") || !avcodec_find_encoder(AV_CODEC_ID_AAC)) return nullptr;
    return std::shared_ptr<ExportSession>(new ExportSession(std::move(composition), preset));
}

ExportSession::ExportSession(std::shared_ptr<const Composition> composition, ExportPreset preset)
    : composition_(std::move(composition)), preset_(preset) {}

ExportSession::~ExportSession() {
    if (worker_.joinable()) worker_.join();
}

void ExportSession::setVideoComposition(VideoComposition videoComposition) {
    videoComposition_ = std::move(videoComposition);
}

asio::awaitable<void> ExportSession::exportAsynchronously(foundation::URL url, FileType fileType) {
    (void)fileType;  // MPEG-4 is the one file type
    const std::shared_ptr<ExportSession> self = shared_from_this();  // held until the export ends
    if (started_.exchange(true)) {
        throw MediaError(MediaError::exportAlreadyStarted, "This export session has already run");
    }
    // A task cancelled before the export begins writes nothing.
    co_await concurrency::checkCancellation();
    if (!url.isFileURL()) throw MediaError(MediaError::exportFailed, "Cannot write to " + url.absoluteString());
    std::error_code ignored;
    if (std::filesystem::exists(std::filesystem::symlink_status(url.path(), ignored))) {
        throw MediaError(MediaError::outputFileExists, "A file already exists at " + url.path().string());
    }

    auto job = std::make_shared<Job>();
    job->timeline = composition_;
    job->videoComposition = videoComposition_ ? *videoComposition_ : plainVideoComposition(*composition_);
    job->output = url.path();
    // Cancelling the waiting task stops the job; the slot is cleared when the wait ends.
    asio::cancellation_state cancellation = co_await asio::this_coro::cancellation_state;
    if (cancellation.slot().is_connected()) {
        cancellation.slot().assign([job](asio::cancellation_type_t type) {
            if (type != asio::cancellation_type::none) job->cancelled = true;
        });
    }
    auto body = [this, job](concurrency::CheckedContinuation<void> done) {
        // The worker begins only once it is stored: an export that fails at once wakes the
        // caller, who may then drop the session, and nothing here may be left to do by then.
        std::promise<void> stored;
        worker_ = std::thread([job, done, begin = stored.get_future()] {
            begin.wait();
            job->run(done);
        });
        stored.set_value();
    };
    auto wait = concurrency::withCheckedContinuation<void>(std::move(body));
    co_await std::move(wait);
}

}  // namespace media
