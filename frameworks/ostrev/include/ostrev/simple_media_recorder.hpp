#pragma once

#include <cstddef>
#include <exception>
#include <memory>
#include <optional>
#include <string>

#include <asio/awaitable.hpp>

#include "concurrency/actor.hpp"
#include "concurrency/future.hpp"
#include "foundation/error.hpp"
#include "foundation/logger.hpp"
#include "foundation/url.hpp"
#include "media/capture_session.hpp"
#include "media/movie_file_output.hpp"

namespace ostrev {

class SimpleMediaRecorderError : public foundation::Error {
public:
    enum class Case { configuration, micPermission, cancelled };

    // The session is still in use, there is no microphone, or an input or the output cannot
    // be added.
    static const SimpleMediaRecorderError configuration;
    // The user has not granted access to the microphone.
    static const SimpleMediaRecorderError micPermission;
    // The recording was cancelled, replaced by a new one, or a stop found nothing running.
    static const SimpleMediaRecorderError cancelled;

    explicit SimpleMediaRecorderError(Case value);
    Case value() const noexcept { return value_; }

    // Equal by case.
    friend bool operator==(const SimpleMediaRecorderError& a, const SimpleMediaRecorderError& b) {
        return a.value_ == b.value_;
    }

private:
    Case value_;
};

// Records sound from the microphone into a movie file, with a capture session of its own.
// Every recording is capped at 30 seconds. It does not touch the app's audio session. An
// actor: await every call; each call keeps the recorder alive until it ends.
class SimpleMediaRecorder : public concurrency::Actor,
                            public media::FileOutputRecordingDelegate,
                            public std::enable_shared_from_this<SimpleMediaRecorder> {
    struct MakeKey {
        explicit MakeKey() = default;
    };

public:
    using RecordingFuture = concurrency::Future<foundation::URL, SimpleMediaRecorderError>;

    static std::shared_ptr<SimpleMediaRecorder> make();
    // For make() only.
    explicit SimpleMediaRecorder(MakeKey);

    // Asks for the microphone when needed, adds it and a movie output to the session, starts
    // the session and records to `url` (the caller removes any old file there first). The
    // future delivers the URL when the file is finished, or fails with `cancelled`. Throws
    // `configuration` or `micPermission`.
    asio::awaitable<RecordingFuture> startSimpleRecorder(foundation::URL url);
    // Ends the recording; its future is fulfilled when the file is finished. With nothing
    // running, the pending future fails with `cancelled` at once.
    asio::awaitable<void> stopSimpleRecorder();
    // Ends the recording so that its future fails with `cancelled`.
    asio::awaitable<void> cancelSimpleRecorder();

    // For inspection: the recorder alone configures its session.
    const std::shared_ptr<media::CaptureSession>& session() const { return session_; }

    // The movie output's report, on its queue.
    void fileOutputDidFinishRecording(const std::shared_ptr<media::MovieFileOutput>& output, const foundation::URL& url,
                                      const media::CaptureConnections& connections, std::exception_ptr error) override;

private:
    using RecordingResult = concurrency::Result<foundation::URL, SimpleMediaRecorderError>;

    asio::awaitable<RecordingFuture> startAndUnwrap(foundation::URL url);
    asio::awaitable<std::unique_ptr<RecordingFuture>> startOnActor(foundation::URL url);
    void checkSession();
    asio::awaitable<void> addMicrophoneInput();
    std::shared_ptr<media::MovieFileOutput> addFileOutput();
    asio::awaitable<void> stopOnActor(bool cancel);
    void stopRecording();
    void send(const RecordingResult& result);
    asio::awaitable<void> finishOnActor(const media::MovieFileOutput* recording, foundation::URL url);
    static asio::awaitable<void> deliverFinish(std::shared_ptr<SimpleMediaRecorder> recorder,
                                               std::shared_ptr<media::MovieFileOutput> recording, foundation::URL url);

    const foundation::Logger log_;
    const std::shared_ptr<media::CaptureSession> session_;
    std::optional<concurrency::Promise<foundation::URL, SimpleMediaRecorderError>> resolver_;
    // The output of the recording whose promise is stored: each finish fulfils only its own.
    const media::MovieFileOutput* resolverRecording_ = nullptr;
    std::shared_ptr<media::MovieFileOutput> output_;
    bool isCancelled_ = false;
};

}  // namespace ostrev

template <>
struct std::hash<ostrev::SimpleMediaRecorderError> {
    std::size_t operator()(const ostrev::SimpleMediaRecorderError& error) const noexcept {
        return static_cast<std::size_t>(error.value());
    }
};
