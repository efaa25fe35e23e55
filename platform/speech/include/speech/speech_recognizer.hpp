#pragma once

#include <functional>
#include <memory>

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
// model file) replace it. The model is loaded once per recognizer, in the background, as soon
// as it is made.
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
    // Whether recognition can be used: false when the model cannot be loaded. Waits for the
    // model on first use.
    virtual bool isAvailable() const = 0;
    virtual void setDelegate(std::weak_ptr<SpeechRecognizerDelegate> delegate) = 0;

    // Starts recognising the request's audio. Tasks of one recognizer run one after another: a
    // task begins once those made before it have finished or been cancelled. A request serves
    // one task; a second task for it fails at once.
    virtual std::shared_ptr<SpeechRecognitionTask> recognitionTask(
        std::shared_ptr<SpeechAudioBufferRecognitionRequest> request,
        std::weak_ptr<SpeechRecognitionTaskDelegate> delegate) = 0;
};

}  // namespace speech
