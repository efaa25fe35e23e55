#pragma once

#include <functional>
#include <memory>

#include <asio/awaitable.hpp>

#include "foundation/locale.hpp"
#include "speech/recognition_request.hpp"
#include "speech/recognition_task.hpp"
#include "sys/permissions.hpp"

namespace speech {

// Whether the user lets the app use speech recognition (the permission store's kind
// speechRecognition).
using AuthorizationStatus = sys::PermissionStatus;

class SpeechRecognizerDelegate {
public:
    virtual ~SpeechRecognizerDelegate() = default;
    virtual void speechRecognizerAvailabilityDidChange(bool available) = 0;
};

// Recognises speech on the device with PocketSphinx. Every locale uses the US English model
// (there is no other). By default the recognizer listens with the full English language
// model; QUIMBEL_SPEECH_GRAMMAR (a JSGF grammar file) or else QUIMBEL_SPEECH_LM (a language
// model file) replace it. A model is loaded once per process, in the background, when the
// first recognizer that needs it is made; later recognizers get it at once (recognizers that
// live at the same time each get a decoder of their own). Making or dropping a recognizer
// never waits.
//
// A recognition ends when its audio ends, or when the speaker has paused for about two
// seconds after speaking: the final result and the finish then come without the end of the
// audio.
//
// Every callback of one recognizer (its delegate's and its tasks' delegates') is delivered on
// one serial queue of its own, in the order the recognizer produced them. Delegates are held
// weakly.
class SpeechRecognizer {
public:
    static std::shared_ptr<SpeechRecognizer> make(const foundation::Locale& locale);
    virtual ~SpeechRecognizer() = default;

    static AuthorizationStatus authorizationStatus();
    // Asks the user when the status is not determined yet; `handler` receives the status
    // after the answer, on a thread of the shared pool.
    static void requestAuthorization(std::function<void(AuthorizationStatus status)> handler);

    virtual const foundation::Locale& locale() const = 0;
    // Whether recognition can be used: false once the model is known not to load. Never waits.
    virtual bool isAvailable() const = 0;
    // Waits, without holding up the thread, until the model has loaded or failed to, then
    // says whether recognition can be used. Tasks made earlier wait for the model by
    // themselves; this lets a caller find out before it starts one.
    virtual asio::awaitable<bool> awaitAvailability() = 0;
    virtual void setDelegate(std::weak_ptr<SpeechRecognizerDelegate> delegate) = 0;

    // Starts recognising the request's audio. Tasks of one recognizer run one after another: a
    // task begins once those made before it have finished or been cancelled. A request serves
    // one task; a second task for it fails at once.
    virtual std::shared_ptr<SpeechRecognitionTask> recognitionTask(
        std::shared_ptr<SpeechAudioBufferRecognitionRequest> request,
        std::weak_ptr<SpeechRecognitionTaskDelegate> delegate) = 0;
};

}  // namespace speech
