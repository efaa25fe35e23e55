/*
 * Turns microphone audio into text with a speech recognizer, run as an actor: public calls pass
 * their work to onActor and keep the object alive through keepingAlive until it ends. Starting
 * asks for authorization, waits for the model, opens a recognition task fed by an audio-engine
 * tap, and returns a future for the final text plus a publisher of partial hypotheses. The
 * recognizer reports on its own threads, and each report is posted back to the executor. A report
 * is applied only if its task is still resultTask_. stop ends the audio and the task, while only
 * deactivate stops the engine.
 */
#include "ostrev/human_recognizer.hpp"

#include <asio/post.hpp>

#include "concurrency/continuation.hpp"
#include "kept_alive.hpp"

namespace ostrev {

namespace {

// Frames per buffer the microphone tap hands to the recognition request.
constexpr std::size_t kTapBufferFrames = 1024;

// Maps each case to its message; the return after the switch covers a value outside the listed
// cases, such as one cast from an integer.
std::string describeCase(HumanRecognizerError::Case value) {
    switch (value) {
        case HumanRecognizerError::Case::permission:
            return "Speech recognition is not authorised.";
        case HumanRecognizerError::Case::configuration:
            return "The audio input cannot be used for speech recognition.";
        case HumanRecognizerError::Case::recognition:
            return "Nothing was recognised.";
    }
    return "Speech recognition failed.";
}

}  // namespace

// Shared instances that the code below throws; each carries the domain, the case's integer as its
// code, and the case's message.
const HumanRecognizerError HumanRecognizerError::permission(Case::permission);
const HumanRecognizerError HumanRecognizerError::configuration(Case::configuration);
const HumanRecognizerError HumanRecognizerError::recognition(Case::recognition);

HumanRecognizerError::HumanRecognizerError(Case value)
    : foundation::Error("Ostrev.HumanRecognizerError", static_cast<int>(value), describeCase(value)), value_(value) {}

std::shared_ptr<HumanRecognizer> HumanRecognizer::make() {
    return make(speech::SpeechRecognizer::make(foundation::Locale::current()));
}

// Both factories return a shared pointer, which start, stop and the delegate hookup need, since
// they call shared_from_this and weak_from_this.
std::shared_ptr<HumanRecognizer> HumanRecognizer::make(std::shared_ptr<speech::SpeechRecognizer> speechRecognizer) {
    return std::make_shared<HumanRecognizer>(MakeKey(), std::move(speechRecognizer));
}

// MakeKey limits construction to the factories; the audio engine is created once here and reused
// by every start.
HumanRecognizer::HumanRecognizer(MakeKey, std::shared_ptr<speech::SpeechRecognizer> speechRecognizer)
    : log_("Ostrev", "HumanRecognizer"),
      speechRecognizer_(std::move(speechRecognizer)),
      audioEngine_(std::make_unique<media::AudioEngine>()) {}

// Starting.

asio::awaitable<HumanRecognizer::Recognition> HumanRecognizer::start(AuthorizationRequestHandler handler) {
    return detail::keepingAlive(shared_from_this(), startAndUnwrap(std::move(handler)));
}

asio::awaitable<HumanRecognizer::Recognition> HumanRecognizer::startAndUnwrap(AuthorizationRequestHandler handler) {
    auto work = startOnActor(std::move(handler));
    auto started = onActor(std::move(work));
    // The actor hands back a heap-held Recognition, which is moved out so the caller gets it by
    // value.
    std::unique_ptr<Recognition> recognition = co_await std::move(started);
    co_return std::move(*recognition);
}

asio::awaitable<std::unique_ptr<HumanRecognizer::Recognition>> HumanRecognizer::startOnActor(
    AuthorizationRequestHandler handler) {
    // Authorization comes first, so a refusal throws permission before any task or engine state is
    // touched.
    auto authorization = requestAuthorization(std::move(handler));
    co_await std::move(authorization);
    auto model = waitForSpeechModel();
    co_await std::move(model);

    // A task left from an earlier start is cancelled; any reports it still sends are dropped,
    // since resultTask_ moves to the new task below.
    if (recognitionTask_) {
        recognitionTask_->cancel();
        recognitionTask_.reset();
    }
    // Cleared before the new task starts so publishHypothesis and endRecognition treat the new run
    // as unresolved.
    isResultResolved_ = false;
    startRecognitionTask();
    auto engine = startAudioEngine();
    co_await std::move(engine);

    // A fresh subject and promise per start; the previous run's ones are replaced here, not
    // finished.
    concurrency::PassthroughSubject<std::string, HumanRecognizerError> subject;
    subtitlePublisher_ = subject;
    FinalResult future([this](concurrency::Promise<std::string, HumanRecognizerError> promise) {
        resultResolver_ = std::move(promise);
    });
    // From here on, reports carrying this task pass the task checks in publishHypothesis,
    // resolveFinalResult and endRecognition.
    resultTask_ = recognitionTask_;
    co_return std::make_unique<Recognition>(future, subject.publisher());
}

asio::awaitable<void> HumanRecognizer::requestAuthorization(AuthorizationRequestHandler handler) {
    const speech::AuthorizationStatus status = speech::SpeechRecognizer::authorizationStatus();
    // Authorized returns at once and denied fails at once; any other status asks the user.
    if (status == speech::AuthorizationStatus::authorized) co_return;
    if (status == speech::AuthorizationStatus::denied) throw HumanRecognizerError::permission;

    // The handler hears the answer on the thread that gave it, before this resumes.
    auto ask = [handler](concurrency::CheckedContinuation<speech::AuthorizationStatus> continuation) {
        speech::SpeechRecognizer::requestAuthorization([handler, continuation](speech::AuthorizationStatus answer) {
            // A null handler is allowed and skipped.
            if (handler) handler(answer);
            continuation.resume(answer);
        });
    };
    auto asked = concurrency::withCheckedContinuation<speech::AuthorizationStatus>(std::move(ask));
    const speech::AuthorizationStatus answer = co_await std::move(asked);
    if (answer == speech::AuthorizationStatus::authorized) {
        log_.debug("Permission granted");
        co_return;
    }
    log_.debug("No permission");
    // Any answer other than authorized ends in permission, not only an explicit refusal.
    throw HumanRecognizerError::permission;
}

// The first start of a process waits here while the speech model loads, without holding up
// the actor's thread.
asio::awaitable<void> HumanRecognizer::waitForSpeechModel() {
    // With no recognizer there is nothing to wait for; startRecognitionTask then throws
    // configuration.
    if (!speechRecognizer_) co_return;
    auto loaded = speechRecognizer_->awaitAvailability();
    co_await std::move(loaded);
}

void HumanRecognizer::startRecognitionTask() {
    // A recognizer whose model cannot be loaded takes no request.
    if (!speechRecognizer_ || !speechRecognizer_->isAvailable()) throw HumanRecognizerError::configuration;
    recognitionRequest_ = std::make_shared<speech::SpeechAudioBufferRecognitionRequest>();
    // Partial results are turned on so hypotheses reach the subtitle publisher, not only the final
    // text.
    recognitionRequest_->setShouldReportPartialResults(true);
    // The recognizer holds its delegates weakly, so they can only be handed over once this
    // object is owned by a shared pointer, not in the constructor.
    std::weak_ptr<HumanRecognizer> self = weak_from_this();
    speechRecognizer_->setDelegate(self);
    recognitionTask_ = speechRecognizer_->recognitionTask(recognitionRequest_, self);
}

asio::awaitable<void> HumanRecognizer::startAudioEngine() {
    audioEngine_->reset();
    media::AudioInputNode& input = audioEngine_->inputNode();
    const media::AudioFormat format = input.inputFormat();
    // A channel count or sample rate of zero means the input gives no audio to recognise.
    if (format.channelCount == 0 || format.sampleRate == 0) throw HumanRecognizerError::configuration;
    // Any tap left from an earlier start is removed before a new one is installed on the same
    // input.
    input.removeTap();
    // The tap feeds the request of its own recognition, on the audio thread.
    std::shared_ptr<speech::SpeechAudioBufferRecognitionRequest> request = recognitionRequest_;
    // Buffers of kTapBufferFrames frames each arrive in the input format checked above; the copied
    // request stays alive as long as the tap holds it.
    input.installTap(kTapBufferFrames, format,
                     [request](const media::AudioPCMBuffer& buffer) { request->append(buffer); });
    // If start throws, the tap stays installed until the next start removes it.
    audioEngine_->prepare();
    // The engine asks for the microphone; its own errors reach the caller unchanged.
    auto started = audioEngine_->start();
    co_await std::move(started);
    log_.debug("Started");
}

// Stopping.

asio::awaitable<void> HumanRecognizer::stop() {
    return detail::keepingAlive(shared_from_this(), onActor(stopOnActor()));
}

asio::awaitable<void> HumanRecognizer::stopOnActor() {
    stopListening();
    co_return;
}

void HumanRecognizer::stopListening() {
    log_.debug("Stop");
    // Only a running engine counts as listening; otherwise the tap, task and request are left as
    // they are.
    if (!audioEngine_->isRunning()) return;
    // The tap goes first so no buffer is appended after endAudio below.
    audioEngine_->inputNode().removeTap();
    if (recognitionTask_) {
        // The task is finished here, whereas startOnActor cancels it; the engine keeps running
        // until deactivate.
        recognitionTask_->finish();
        recognitionTask_.reset();
    }
    if (recognitionRequest_) {
        recognitionRequest_->endAudio();
        recognitionRequest_.reset();
    }
}

asio::awaitable<void> HumanRecognizer::deactivate() {
    return detail::keepingAlive(shared_from_this(), onActor(deactivateOnActor()));
}

asio::awaitable<void> HumanRecognizer::deactivateOnActor() {
    log_.debug("Stopping audio session");
    // Only this stops the engine; stopListening leaves it running.
    audioEngine_->stop();
    co_return;
}

// The speech recognizer's reports.

void HumanRecognizer::speechRecognizerAvailabilityDidChange(bool available) {
    // Becoming available needs no action; losing availability ends the current listening as a stop
    // would.
    if (available) return;
    onActorLater([](HumanRecognizer& self) { self.stopListening(); });
}

void HumanRecognizer::speechRecognitionTaskDidHypothesizeTranscription(const TaskPointer& task,
                                                                       const speech::Transcription& transcription) {
    const std::string& text = transcription.formattedString;
    if (text.empty()) return;
    log_.debug("Speech hypothesized: %s", text);
    // The task and the text are captured by value, so the posted effect does not depend on the
    // report's objects.
    onActorLater([task, text](HumanRecognizer& self) { self.publishHypothesis(task, text); });
}

void HumanRecognizer::speechRecognitionTaskDidFinishRecognition(const TaskPointer& task,
                                                                const speech::SpeechRecognitionResult& result) {
    const std::string& text = result.bestTranscription.formattedString;
    if (text.empty()) return;
    // isFinal only changes the log line: every non-empty result is passed on to
    // resolveFinalResult.
    log_.debug("Speeech recognized: %s%s", text, result.isFinal ? " (final)" : "");
    onActorLater([task, text](HumanRecognizer& self) { self.resolveFinalResult(task, text); });
}

void HumanRecognizer::speechRecognitionTaskDidFinishSuccessfully(const TaskPointer& task, bool) {
    log_.debug("Human recognizer finished");
    // endRecognition fails the future only if no result has resolved it by the time this effect
    // runs.
    onActorLater([task](HumanRecognizer& self) { self.endRecognition(task); });
}

void HumanRecognizer::onActorLater(std::function<void(HumanRecognizer&)> effect) {
    // Posted in the order the reports came, onto a serial executor: applied in that order.
    std::weak_ptr<HumanRecognizer> weak = weak_from_this();
    // The effect holds only a weak reference, so it is dropped if the recognizer is gone by the
    // time it runs.
    asio::post(executor(), [weak, effect = std::move(effect)] {
        if (auto self = weak.lock()) effect(*self);
    });
}

void HumanRecognizer::publishHypothesis(const TaskPointer& task, const std::string& text) {
    // Hypotheses from a replaced task, or any that arrive after the final text is known, are not
    // published.
    if (task != resultTask_) return;
    if (!isResultResolved_ && subtitlePublisher_) subtitlePublisher_->send(text);
}

void HumanRecognizer::resolveFinalResult(const TaskPointer& task, const std::string& text) {
    if (task != resultTask_) return;
    // isResultResolved_ is set even with no promise stored, which still blocks later hypotheses
    // and the recognition failure.
    if (resultResolver_) resultResolver_->succeed(text);
    isResultResolved_ = true;
}

void HumanRecognizer::endRecognition(const TaskPointer& task) {
    if (task != resultTask_) return;
    // A task that ends without a non-empty result fails the future with recognition; the subtitles
    // end in both cases.
    if (!isResultResolved_ && resultResolver_) resultResolver_->fail(HumanRecognizerError::recognition);
    if (subtitlePublisher_) subtitlePublisher_->finish();
}

}  // namespace ostrev
