/*
 * Records the microphone into a movie file through a capture session, run as an actor whose public
 * calls keep the object alive until their work ends. Starting asks for microphone access, adds the
 * input and a file output, starts the session, and returns a future for the file's URL whose
 * promise sits in resolver_. Stopping or cancelling takes the output out and stops the session.
 * The output later reports the finished file, and that report is carried onto the actor to resolve
 * the future with the URL, or with cancelled. resolverRecording_ ties the stored promise to its
 * output, so a late report cannot settle a newer future.
 */
#include "ostrev/simple_media_recorder.hpp"

#include "concurrency/task.hpp"
#include "kept_alive.hpp"
#include "media/capture_device.hpp"
#include "media/capture_error.hpp"
#include "media/time.hpp"
#include "sys/permissions.hpp"

namespace ostrev {

namespace {

// Upper limit on one recording, given to the output as its maximum duration.
constexpr double kLongestRecordingSeconds = 30.0;

// A value outside the listed cases gets the generic message after the switch.
std::string describeCase(SimpleMediaRecorderError::Case value) {
    switch (value) {
        case SimpleMediaRecorderError::Case::configuration:
            return "The sound recorder cannot be set up.";
        case SimpleMediaRecorderError::Case::micPermission:
            return "Access to the microphone was not granted.";
        case SimpleMediaRecorderError::Case::cancelled:
            return "The recording was cancelled.";
    }
    return "The sound recorder failed.";
}

}  // namespace

const SimpleMediaRecorderError SimpleMediaRecorderError::configuration(Case::configuration);
const SimpleMediaRecorderError SimpleMediaRecorderError::micPermission(Case::micPermission);
const SimpleMediaRecorderError SimpleMediaRecorderError::cancelled(Case::cancelled);

SimpleMediaRecorderError::SimpleMediaRecorderError(Case value)
    : foundation::Error("Ostrev.SimpleMediaRecorderError", static_cast<int>(value), describeCase(value)),
      value_(value) {}

std::shared_ptr<SimpleMediaRecorder> SimpleMediaRecorder::make() {
    return std::make_shared<SimpleMediaRecorder>(MakeKey());
}

// One session is made here and reused by every recording.
SimpleMediaRecorder::SimpleMediaRecorder(MakeKey)
    : log_("Ostrev", "PrimitiveMediaRecorder"), session_(std::make_shared<media::CaptureSession>()) {}

asio::awaitable<SimpleMediaRecorder::RecordingFuture> SimpleMediaRecorder::startSimpleRecorder(foundation::URL url) {
    return detail::keepingAlive(shared_from_this(), startAndUnwrap(std::move(url)));
}

asio::awaitable<SimpleMediaRecorder::RecordingFuture> SimpleMediaRecorder::startAndUnwrap(foundation::URL url) {
    auto work = startOnActor(std::move(url));
    auto started = onActor(std::move(work));
    std::unique_ptr<RecordingFuture> future = co_await std::move(started);
    co_return *future;
}

asio::awaitable<std::unique_ptr<SimpleMediaRecorder::RecordingFuture>> SimpleMediaRecorder::startOnActor(
    foundation::URL url) {
    // Cleared first so that a cancel of an earlier recording does not mark this one.
    isCancelled_ = false;
    log_.debug("Start recording");
    // Throws configuration if the last recording was never stopped, before anything is added.
    checkSession();
    auto addMicrophone = addMicrophoneInput();
    co_await std::move(addMicrophone);
    auto output = addFileOutput();

    // One promise is stored at a time: the future it belongs to must not wait for ever.
    if (resolver_) send(RecordingResult::failure(SimpleMediaRecorderError::cancelled));
    RecordingFuture future([this](concurrency::Promise<foundation::URL, SimpleMediaRecorderError> promise) {
        resolver_ = std::move(promise);
    });
    // Only the address is kept, to match the output's finish report in finishOnActor; it is never
    // used to reach the output.
    resolverRecording_ = output.get();

    log_.debug("Recording to %s", url.absoluteString());
    session_->startRunning();
    output->setMaxRecordedDuration(media::Time::makeWithSeconds(kLongestRecordingSeconds, 30));
    // The recorder is passed as the output's delegate, which later calls
    // fileOutputDidFinishRecording.
    output->startRecording(url, shared_from_this());
    // output_ is set only once recording has begun; checkSession and stopRecording rely on it.
    output_ = output;
    co_return std::make_unique<RecordingFuture>(future);
}

void SimpleMediaRecorder::checkSession() {
    // A running session or a leftover output means an earlier recording is still open.
    if (session_->isRunning() || output_) {
        log_.error("Session is still running");
        throw SimpleMediaRecorderError::configuration;
    }
}

asio::awaitable<void> SimpleMediaRecorder::addMicrophoneInput() {
    // No device, or an input that cannot be made, gives configuration; a refused permission gives
    // micPermission.
    auto microphone = media::CaptureDevice::defaultDevice(media::MediaType::audio);
    if (!microphone) {
        log_.error("No microphone device");
        throw SimpleMediaRecorderError::configuration;
    }
    log_.debug("Requesting mic permission");
    // Asked on every start, even when the session already has an input.
    auto request = sys::PermissionStore::shared().requestAccess(sys::PermissionKind::microphone);
    bool granted = co_await std::move(request);
    if (!granted) {
        log_.error("Mic permission not granted");
        throw SimpleMediaRecorderError::micPermission;
    }
    log_.debug("Adding mic input");
    std::shared_ptr<media::CaptureDeviceInput> input;
    try {
        input = media::CaptureDeviceInput::make(microphone);
    } catch (const media::CaptureError& error) {
        log_.error("Could not add mic input: %@", error);
        throw SimpleMediaRecorderError::configuration;
    }
    // A session that already has a microphone keeps the one it has.
    if (session_->canAddInput(input)) session_->addInput(input);
}

std::shared_ptr<media::MovieFileOutput> SimpleMediaRecorder::addFileOutput() {
    log_.debug("Adding file output");
    auto output = std::make_shared<media::MovieFileOutput>();
    // A refused output throws configuration; the input added above stays in the session.
    if (!session_->canAddOutput(output)) {
        log_.error("Could not add file output");
        throw SimpleMediaRecorderError::configuration;
    }
    session_->addOutput(output);
    return output;
}

asio::awaitable<void> SimpleMediaRecorder::stopSimpleRecorder() {
    return detail::keepingAlive(shared_from_this(), onActor(stopOnActor(false)));
}

asio::awaitable<void> SimpleMediaRecorder::cancelSimpleRecorder() {
    return detail::keepingAlive(shared_from_this(), onActor(stopOnActor(true)));
}

asio::awaitable<void> SimpleMediaRecorder::stopOnActor(bool cancel) {
    // Only cancel sets the flag; stop leaves the false that startOnActor set.
    if (cancel) isCancelled_ = true;
    stopRecording();
    co_return;
}

void SimpleMediaRecorder::stopRecording() {
    log_.debug("Stop recording");
    // The future is not settled here: it waits for the output's finish report.
    if (session_->isRunning() && output_) {
        // The output finishes its file even though it leaves the session and the session stops.
        output_->stopRecording();
        session_->removeOutput(output_);
        session_->stopRunning();
        output_.reset();
        return;
    }
    log_.error("Session is not running");
    // With nothing recording, any pending future ends at once with cancelled, for stop as well as
    // cancel.
    send(RecordingResult::failure(SimpleMediaRecorderError::cancelled));
}

void SimpleMediaRecorder::send(const RecordingResult& result) {
    if (result.isSuccess())
        log_.debug("Sending success with %s", result.value().absoluteString());
    else
        log_.debug("Sending failure with %@", result.error());
    // Each promise is answered once: it is dropped after use, so a second send does nothing.
    if (resolver_) (*resolver_)(result);
    resolver_.reset();
}

void SimpleMediaRecorder::fileOutputDidFinishRecording(const std::shared_ptr<media::MovieFileOutput>& output,
                                                       const foundation::URL& url, const media::CaptureConnections&,
                                                       std::exception_ptr) {
    // The output's own error is not looked at: a finished recording yields its file.
    log_.debug("Finished recording to %s", url.absoluteString());
    // Copies of the recorder, the output and the URL go into the spawned coroutine, which holds
    // them until its actor work ends; spawning on the shared pool lets this report return without
    // waiting for the actor.
    auto self = shared_from_this();
    auto recording = output;
    foundation::URL finished = url;
    auto delivery = deliverFinish(self, recording, finished);
    concurrency::spawn(concurrency::sharedPool().get_executor(), std::move(delivery));
}

asio::awaitable<void> SimpleMediaRecorder::deliverFinish(std::shared_ptr<SimpleMediaRecorder> recorder,
                                                         std::shared_ptr<media::MovieFileOutput> recording,
                                                         foundation::URL url) {
    // The output is held by this frame while its address is compared, so no newer output can share
    // that address.
    auto work = recorder->finishOnActor(recording.get(), std::move(url));
    auto onRecorder = recorder->onActor(std::move(work));
    co_await std::move(onRecorder);
}

asio::awaitable<void> SimpleMediaRecorder::finishOnActor(const media::MovieFileOutput* recording, foundation::URL url) {
    // A late finish of an earlier recording: its future was ended when the new one started.
    if (recording != resolverRecording_) co_return;
    // A cancelled recording still produced a file, but its future fails with cancelled.
    if (isCancelled_)
        send(RecordingResult::failure(SimpleMediaRecorderError::cancelled));
    else
        send(RecordingResult::success(std::move(url)));
}

}  // namespace ostrev
