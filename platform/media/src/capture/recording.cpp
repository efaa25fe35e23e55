/*
 * Runs one recording from start to finish. Readers call push to hand frames through a bounded
 * queue guarded by mutex_ and changed_, and a writer thread started by begin drains that queue
 * into a MovieWriter that writes to a temporary file. stop, interrupt, the duration limit and a
 * writer failure all end the recording by clearing accepting_, which wakes every waiting reader
 * and the writer. The finished file is then moved to the URL without replacing anything there, and
 * the delegate hears of the start and the finish on the target's queue. begin and deliverFinish
 * call shared_from_this, so a Recording must be owned by a shared_ptr.
 */
#include "recording.hpp"

#include <atomic>
#include <chrono>
#include <filesystem>

#include <asio/post.hpp>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "device_reader.hpp"
#include "foundation/partial_file.hpp"
#include "movie_file_output_impl.hpp"
#include "writer_threads.hpp"

namespace media::capture {

namespace {

// About a second of frames waits for the writer; beyond that a reader waits too.
constexpr std::size_t kQueueCapacity = 32;

}  // namespace

Recording::Recording(RecordingTarget target, RecordingPlan plan) : target_(std::move(target)), plan_(std::move(plan)) {}

// Needs no Recording instance: the error travels as an exception_ptr, and the delegate hears of it
// on the target's queue rather than on the caller's thread, just as a recording that has run does.
void Recording::refuse(const RecordingTarget& target, const CaptureError& error) {
    auto failure = std::make_exception_ptr(error);
    asio::post(target.queue, [target, failure] {
        target.delegate->fileOutputDidFinishRecording(target.output, target.url, target.connections, failure);
    });
}

void Recording::begin() {
    // Taken before the writer thread starts, so writeSilence measures the movie's length from this
    // moment.
    startedAt_ = captureClockNow();
    std::weak_ptr<Recording> weak = weak_from_this();
    // The writer holds a strong reference, so the Recording lives until run returns. The interrupt
    // holds only a weak one, so the registry of running writers never keeps it alive, and the
    // interrupt does nothing once it is gone.
    startWriterThread([self = shared_from_this()] { self->run(); },
                      [weak] {
                          if (auto self = weak.lock())
                              self->interrupt(CaptureError(CaptureError::Code::recordingInterrupted, "the process exits"));
                      });
}

// Frames from connections other than the plan's two are ignored. The first accepted frame sets
// origin_, and each later time is stored relative to it: an origin of 5'000'000 and a time of
// 5'040'000 give an elapsed time of 40'000. A frame earlier than the origin is dropped.
void Recording::push(const CaptureConnection& connection, const AVFrame& frame, std::int64_t time) {
    MediaType mediaType;
    if (&connection == plan_.videoConnection.get())
        mediaType = MediaType::video;
    else if (&connection == plan_.audioConnection.get())
        mediaType = MediaType::audio;
    else
        return;

    std::unique_lock lock(mutex_);
    if (!accepting_) return;
    if (!origin_) origin_ = time;
    std::int64_t elapsed = time - *origin_;
    if (elapsed < 0) return;
    // With a 10'000'000 µs limit, the first frame whose elapsed time is 10'000'000 or more ends
    // the recording with maximumDurationReached, and that frame is not queued.
    if (plan_.limit && elapsed >= *plan_.limit) {
        endLocked(CaptureError(CaptureError::Code::maximumDurationReached));
        return;
    }
    // This is the backpressure. When kQueueCapacity items are queued, the reader blocks until the
    // writer pops one or the recording ends. accepting_ is checked again after waking, because the
    // recording may have ended during the wait.
    changed_.wait(lock, [this] { return items_.size() < kQueueCapacity || !accepting_; });
    if (!accepting_) return;
    items_.push_back(Item{mediaType, referenceFrame(&frame), elapsed});
    changed_.notify_all();
}

void Recording::stop() {
    std::lock_guard lock(mutex_);
    endLocked(std::nullopt);
}

void Recording::interrupt(const CaptureError& error) {
    std::lock_guard lock(mutex_);
    endLocked(error);
}

// Only the first end counts, and a later stop or interrupt leaves endError_ as it is. A nullopt
// error means a plain stop. The caller must hold mutex_.
void Recording::endLocked(std::optional<CaptureError> error) {
    if (!accepting_) return;
    accepting_ = false;
    endError_ = std::move(error);
    changed_.notify_all();
}

// Body of the writer thread. Any exception, including one from MovieWriter, is caught; the
// temporary file is removed and the delegate is told. The file is published only when something
// was written.
void Recording::run() {
    std::exception_ptr failure;
    std::filesystem::path temporary = temporaryPath();
    try {
        // Checked before encoding, so no work is done for a URL that is already taken; publishFile
        // enforces the same rule again at the end.
        if (std::filesystem::exists(target_.url.path()))
            throw CaptureError(CaptureError::Code::fileAlreadyExists, target_.url.path().string());
        // With neither video nor audio, a default audio track is written as silence for as long as
        // the recording lasts.
        bool silent = !plan_.video && !plan_.audio;
        std::optional<AudioTrackSettings> audio = silent ? std::optional(AudioTrackSettings{}) : plan_.audio;
        {
            MovieWriter writer(temporary, plan_.video, audio, plan_.limit);
            // Posted only after the writer has been constructed, so a failure to open the file
            // never produces a start callback.
            asio::post(target_.queue, [target = target_] {
                target.delegate->fileOutputDidStartRecording(target.output, target.url, target.connections);
            });
            if (silent)
                writeSilence(writer);
            else
                write(writer);
            writer.finish();
        }
        // An empty recording reports why it ended, such as an interrupt or the limit reached
        // before any frame, or noDataCaptured after a plain stop.
        if (!wroteSomething_) {
            std::lock_guard lock(mutex_);
            throw endError_ ? *endError_ : CaptureError(CaptureError::Code::noDataCaptured);
        }
        publishFile(temporary, target_.url.path());
    } catch (...) {
        failure = std::current_exception();
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        // Readers waiting to hand over frames must not wait for a writer that is gone.
        std::lock_guard lock(mutex_);
        accepting_ = false;
        items_.clear();
        changed_.notify_all();
    }
    // Even when the file was published, an end error such as maximumDurationReached is still
    // delivered along with it.
    if (!failure) {
        std::lock_guard lock(mutex_);
        if (endError_) failure = std::make_exception_ptr(*endError_);
    }
    deliverFinish(failure);
}

// Returns only when the queue is empty and accepting_ is false, so every frame handed over before
// stop gets written. Encoding runs outside the lock, so readers can keep pushing meanwhile.
void Recording::write(MovieWriter& writer) {
    while (true) {
        Item item;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return !items_.empty() || !accepting_; });
            if (items_.empty()) return;
            item = std::move(items_.front());
            items_.pop_front();
            // Wakes any reader that is blocked on a full queue.
            changed_.notify_all();
        }
        if (item.mediaType == MediaType::video)
            writer.writeVideo(*item.frame, item.time);
        else
            writer.writeAudio(*item.frame, item.time);
        wroteSomething_ = true;
    }
}

// Waits until the recording ends, or until the limit passes; in that case it ends the recording
// itself with maximumDurationReached. The silence lasts from begin until that moment, capped at
// the limit.
void Recording::writeSilence(MovieWriter& writer) {
    std::int64_t end;
    {
        std::unique_lock lock(mutex_);
        if (plan_.limit) {
            auto deadline = std::chrono::steady_clock::time_point(std::chrono::microseconds(startedAt_ + *plan_.limit));
            if (!changed_.wait_until(lock, deadline, [this] { return !accepting_; }))
                endLocked(CaptureError(CaptureError::Code::maximumDurationReached));
        } else {
            changed_.wait(lock, [this] { return !accepting_; });
        }
        end = captureClockNow() - startedAt_;
        if (plan_.limit) end = std::min(end, *plan_.limit);
    }
    writer.writeSilenceUntil(end);
    wroteSomething_ = true;
}

std::filesystem::path Recording::temporaryPath() const {
    // Gives every recording in the process a distinct temporary name, even when two recordings
    // target the same destination.
    static std::atomic<unsigned> counter{0};
    const auto& destination = target_.url.path();
    return foundation::partialFilePath(destination, std::to_string(counter.fetch_add(1)));
}

void Recording::publishFile(const std::filesystem::path& temporary, const std::filesystem::path& destination) {
    // Never replace a file that appeared at the URL meanwhile.
    if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, destination.c_str(), RENAME_NOREPLACE) == 0) return;
    // errno is saved at once, before any later call can overwrite it.
    int error = errno;
    if (error == EINVAL || error == ENOSYS) {  // a file system without the flag
        // link also fails with EEXIST when the destination exists, so this fallback keeps the
        // no-replace rule. Only after the link succeeds is the temporary name removed.
        if (::link(temporary.c_str(), destination.c_str()) == 0) {
            ::unlink(temporary.c_str());
            return;
        }
        error = errno;
    }
    if (error == EEXIST) throw CaptureError(CaptureError::Code::fileAlreadyExists, destination.string());
    throw CaptureError(CaptureError::Code::writeFailed, destination.string() + ": " + std::strerror(error));
}

void Recording::deliverFinish(std::exception_ptr error) {
    // The handler holds the Recording alive until it has run on the target's queue.
    asio::post(target_.queue, [self = shared_from_this(), error] {
        const RecordingTarget& target = self->target_;
        // The output records no more once its delegate hears of the finish, so whoever the
        // delegate tells can start the next recording at once.
        target.outputState->recordingEnded(self.get());
        target.delegate->fileOutputDidFinishRecording(target.output, target.url, target.connections, error);
    });
}

}  // namespace media::capture
