#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <asio/awaitable.hpp>

#include "concurrency/actor.hpp"
#include "concurrency/continuation.hpp"
#include "concurrency/future.hpp"
#include "foundation/error.hpp"
#include "foundation/logger.hpp"
#include "foundation/url.hpp"
#include "media/capture_session.hpp"
#include "media/movie_file_output.hpp"

namespace ostrev {

// The movie recorder's own failures. Errors of the recording itself are the platform's and
// reach the caller unchanged.
class AdvancedMediaRecorderError : public foundation::Error {
public:
    enum class Case { configuration, recording };

    static const AdvancedMediaRecorderError configuration;
    // A stop() that no recording will end: none was under way, or a later stop() took over.
    static const AdvancedMediaRecorderError recording;

    explicit AdvancedMediaRecorderError(Case value, const std::string& detail = {});
    Case value() const noexcept { return value_; }

    // Equal by case.
    friend bool operator==(const AdvancedMediaRecorderError& a, const AdvancedMediaRecorderError& b) {
        return a.value_ == b.value_;
    }

private:
    Case value_;
};

// Records movies from a capture session that its caller owns and configures: it adds one
// movie file output of its own to the session, records to the URL it is given and hands the
// finished file's URL to whoever awaits stop(). It never starts or stops the session and never
// removes its output. An actor: await every call; each call keeps the recorder alive until it
// ends.
class AdvancedMediaRecorder : public concurrency::Actor,
                              public media::FileOutputRecordingDelegate,
                              public std::enable_shared_from_this<AdvancedMediaRecorder> {
    struct MakeKey {
        explicit MakeKey() = default;
    };

public:
    // Adds the recorder's movie output to the session; a session that refuses it is logged
    // and the recorder is made all the same.
    static std::shared_ptr<AdvancedMediaRecorder> make(std::shared_ptr<media::CaptureSession> session);
    // For make() only.
    AdvancedMediaRecorder(MakeKey, std::shared_ptr<media::CaptureSession> session);

    const std::shared_ptr<media::CaptureSession>& session() const { return session_; }

    // Asks the output to record to `url` (the caller removes any old file there first).
    // Reports nothing: a failed recording shows itself at stop().
    asio::awaitable<void> start(foundation::URL url);
    // Whether the output records.
    asio::awaitable<bool> isRecording();
    // Ends the recording and returns the finished movie's URL, also when the recording ended
    // with an error but left a file of at least one byte; otherwise throws that error. A
    // recording that ended by itself before (it could not start, or reached its longest
    // duration) is answered the same way. Once stop() returns the output records no more, so
    // the next start() can begin at once. A stop() with no recording to end throws
    // AdvancedMediaRecorderError::recording at once; so does an earlier stop() still waiting
    // when another one comes.
    asio::awaitable<foundation::URL> stop();

    // The movie output's reports, on its queue.
    void fileOutputDidStartRecording(const std::shared_ptr<media::MovieFileOutput>& output, const foundation::URL& url,
                                     const media::CaptureConnections& connections) override;
    void fileOutputDidPauseRecording(const std::shared_ptr<media::MovieFileOutput>& output, const foundation::URL& url,
                                     const media::CaptureConnections& connections) override;
    void fileOutputDidResumeRecording(const std::shared_ptr<media::MovieFileOutput>& output, const foundation::URL& url,
                                      const media::CaptureConnections& connections) override;
    void fileOutputDidFinishRecording(const std::shared_ptr<media::MovieFileOutput>& output, const foundation::URL& url,
                                      const media::CaptureConnections& connections, std::exception_ptr error) override;

private:
    using FinishResult = concurrency::Result<foundation::URL, std::exception_ptr>;

    asio::awaitable<void> startOnActor(foundation::URL url);
    asio::awaitable<bool> isRecordingOnActor();
    asio::awaitable<foundation::URL> stopOnActor();
    void waitForFinish(concurrency::CheckedContinuation<foundation::URL> continuation);
    // Ends the pending stop(), if any, with the result of a finished recording.
    asio::awaitable<void> resume(FinishResult result);
    asio::awaitable<void> resumeOnActor(FinishResult result);
    void end(FinishResult result);
    static asio::awaitable<void> evaluateFinish(std::shared_ptr<AdvancedMediaRecorder> recorder, foundation::URL url,
                                                std::exception_ptr error);

    const foundation::Logger log_;
    const std::shared_ptr<media::CaptureSession> session_;
    std::shared_ptr<media::MovieFileOutput> output_;
    std::optional<concurrency::CheckedContinuation<foundation::URL>> continuation_;
    // Recordings started whose finish has not reached the actor yet: the output reports each
    // one's finish exactly once, and may stop counting as recording before it arrives here.
    int finishesOwed_ = 0;
    // The latest finish that no stop() has taken yet, kept for the next one.
    std::optional<FinishResult> unclaimedFinish_;
};

}  // namespace ostrev

template <>
struct std::hash<ostrev::AdvancedMediaRecorderError> {
    std::size_t operator()(const ostrev::AdvancedMediaRecorderError& error) const noexcept {
        return static_cast<std::size_t>(error.value());
    }
};
