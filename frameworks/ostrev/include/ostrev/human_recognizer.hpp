#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <asio/awaitable.hpp>

#include "concurrency/actor.hpp"
#include "concurrency/future.hpp"
#include "concurrency/publisher.hpp"
#include "concurrency/subject.hpp"
#include "foundation/error.hpp"
#include "foundation/logger.hpp"
#include "media/audio_engine.hpp"
#include "speech/speech_recognizer.hpp"

namespace ostrev {

class HumanRecognizerError : public foundation::Error {
public:
    enum class Case { permission, configuration, recognition };

    // Speech recognition is not authorised.
    static const HumanRecognizerError permission;
    // The audio input or the speech recognizer cannot be used.
    static const HumanRecognizerError configuration;
    // The recognition ended without a final transcript.
    static const HumanRecognizerError recognition;

    explicit HumanRecognizerError(Case value);
    Case value() const noexcept { return value_; }

    // Equal by case.
    friend bool operator==(const HumanRecognizerError& a, const HumanRecognizerError& b) {
        return a.value_ == b.value_;
    }

private:
    Case value_;
};

// Recognises what the user says while they speak: it asks for speech-recognition permission
// when the user has not answered yet, feeds the microphone through an audio engine of its own
// into an on-device recognition task, and hands back, for each recognition, a future of the
// final transcript and a publisher of the partial transcripts (each one the whole transcript
// so far). A recognition lasts from one start() to the next. The caller sets up the audio
// session; the recognizer never touches it.
//
// An actor: await every call; each call keeps the recognizer alive until it ends. Results are
// delivered on the actor's executor.
class HumanRecognizer : public concurrency::Actor,
                        public speech::SpeechRecognizerDelegate,
                        public speech::SpeechRecognitionTaskDelegate,
                        public std::enable_shared_from_this<HumanRecognizer> {
    struct MakeKey {
        explicit MakeKey() = default;
    };

public:
    using AuthorizationRequestHandler = std::function<void(speech::AuthorizationStatus status)>;
    using FinalResult = concurrency::Future<std::string, HumanRecognizerError>;
    using PartialResults = concurrency::Publisher<std::string, HumanRecognizerError>;
    using Recognition = std::pair<FinalResult, PartialResults>;

    // With the speech recognizer of the current locale.
    static std::shared_ptr<HumanRecognizer> make();
    // With a given speech recognizer.
    static std::shared_ptr<HumanRecognizer> make(std::shared_ptr<speech::SpeechRecognizer> speechRecognizer);
    // For make() only.
    HumanRecognizer(MakeKey, std::shared_ptr<speech::SpeechRecognizer> speechRecognizer);

    // Begins a recognition, replacing an earlier one (whose future and publisher then never
    // end). When the user must first be asked, `handler` receives the answer, on the thread
    // that answered, before the recognition starts. The first start of a process also waits
    // for the speech model to load. Throws HumanRecognizerError permission or configuration,
    // or the audio engine's own error when it cannot start: media::MicrophonePermissionError
    // when the microphone is not granted, media::CaptureError when it cannot be opened.
    asio::awaitable<Recognition> start(AuthorizationRequestHandler handler);
    // Ends the audio of the current recognition; the final transcript, or the failure, then
    // arrives through the future. Does nothing more when the audio engine does not run.
    asio::awaitable<void> stop();
    // Stops the audio engine.
    asio::awaitable<void> deactivate();

    // The speech recognizer's reports, on its queue; each one carries its effect onto the
    // actor, in the order they came.
    void speechRecognizerAvailabilityDidChange(bool available) override;
    void speechRecognitionTaskDidHypothesizeTranscription(const std::shared_ptr<speech::SpeechRecognitionTask>& task,
                                                          const speech::Transcription& transcription) override;
    void speechRecognitionTaskDidFinishRecognition(const std::shared_ptr<speech::SpeechRecognitionTask>& task,
                                                   const speech::SpeechRecognitionResult& result) override;
    void speechRecognitionTaskDidFinishSuccessfully(const std::shared_ptr<speech::SpeechRecognitionTask>& task,
                                                    bool successfully) override;

private:
    asio::awaitable<Recognition> startAndUnwrap(AuthorizationRequestHandler handler);
    asio::awaitable<std::unique_ptr<Recognition>> startOnActor(AuthorizationRequestHandler handler);
    asio::awaitable<void> requestAuthorization(AuthorizationRequestHandler handler);
    asio::awaitable<void> waitForSpeechModel();
    void startRecognitionTask();
    asio::awaitable<void> startAudioEngine();
    asio::awaitable<void> stopOnActor();
    void stopListening();
    asio::awaitable<void> deactivateOnActor();

    // Applied on the actor, each only for the task whose results the current future and
    // subject await.
    using TaskPointer = std::shared_ptr<speech::SpeechRecognitionTask>;
    void publishHypothesis(const TaskPointer& task, const std::string& text);
    void resolveFinalResult(const TaskPointer& task, const std::string& text);
    void endRecognition(const TaskPointer& task);
    // Runs `effect` on the actor while the recognizer exists.
    void onActorLater(std::function<void(HumanRecognizer&)> effect);

    const foundation::Logger log_;
    const std::shared_ptr<speech::SpeechRecognizer> speechRecognizer_;
    std::shared_ptr<speech::SpeechAudioBufferRecognitionRequest> recognitionRequest_;
    std::shared_ptr<speech::SpeechRecognitionTask> recognitionTask_;
    const std::unique_ptr<media::AudioEngine> audioEngine_;
    bool isResultResolved_ = false;
    std::optional<concurrency::Promise<std::string, HumanRecognizerError>> resultResolver_;
    std::optional<concurrency::PassthroughSubject<std::string, HumanRecognizerError>> subtitlePublisher_;
    // The task whose results go to the stored promise and subject. The platform's callbacks
    // carry their task, so a late result of an earlier task never reaches a newer recognition.
    std::shared_ptr<speech::SpeechRecognitionTask> resultTask_;
};

}  // namespace ostrev

template <>
struct std::hash<ostrev::HumanRecognizerError> {
    std::size_t operator()(const ostrev::HumanRecognizerError& error) const noexcept {
        return static_cast<std::size_t>(error.value());
    }
};
