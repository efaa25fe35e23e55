#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>

#include <asio/strand.hpp>
#include <asio/thread_pool.hpp>

#include "ffmpeg.hpp"
#include "movie_writer.hpp"
#include "media/capture_error.hpp"
#include "media/movie_file_output.hpp"

namespace media::capture {

using OutputQueue = asio::strand<asio::thread_pool::executor_type>;

// Where a recording goes and who hears about it.
struct RecordingTarget {
    std::shared_ptr<MovieFileOutput> output;
    std::shared_ptr<MovieFileOutput::Impl> outputState;
    foundation::URL url;
    std::shared_ptr<FileOutputRecordingDelegate> delegate;
    CaptureConnections connections;
    OutputQueue queue;
};

// What a recording writes: the connections it takes pictures and sound from, with their
// settings; neither means a silent movie as long as the recording lasts.
struct RecordingPlan {
    std::shared_ptr<CaptureConnection> videoConnection;
    std::optional<VideoTrackSettings> video;
    std::shared_ptr<CaptureConnection> audioConnection;
    std::optional<AudioTrackSettings> audio;
    std::optional<std::int64_t> limit;  // microseconds
};

// One recording of a movie file output. The first frame that arrives starts its timeline.
// A writer thread of its own encodes what the session's readers hand over (a reader waits
// while a second of frames is queued), then finishes the file under a temporary name and
// moves it to the URL, and the delegate hears of the end on the output's queue.
class Recording : public std::enable_shared_from_this<Recording> {
public:
    Recording(RecordingTarget target, RecordingPlan plan);

    // Answers a request that cannot be recorded: the delegate hears of its finish with the error.
    static void refuse(const RecordingTarget& target, const CaptureError& error);

    void begin();
    void push(const CaptureConnection& connection, const AVFrame& frame, std::int64_t time);
    // Ends the recording: what has been handed over is written.
    void stop();
    // Ends the recording with an error, unless it is already ending.
    void interrupt(const CaptureError& error);

private:
    struct Item {
        MediaType mediaType;
        FramePtr frame;
        std::int64_t time;
    };

    void run();
    void write(MovieWriter& writer);
    void writeSilence(MovieWriter& writer);
    void endLocked(std::optional<CaptureError> error);
    std::filesystem::path temporaryPath() const;
    static void publishFile(const std::filesystem::path& temporary, const std::filesystem::path& destination);
    void deliverFinish(std::exception_ptr error);

    RecordingTarget target_;
    RecordingPlan plan_;
    std::int64_t startedAt_ = 0;

    std::mutex mutex_;
    std::condition_variable changed_;
    bool accepting_ = true;
    std::optional<CaptureError> endError_;
    std::optional<std::int64_t> origin_;
    std::deque<Item> items_;
    bool wroteSomething_ = false;
};

}  // namespace media::capture
