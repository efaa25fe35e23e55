/*
 * Makes recognizers and forwards speech-recognition authorisation to the process's permission
 * store. Every recognizer gets the en-US model read from the environment, whatever the locale; the
 * locale is passed on and named in a debug line.
 */
#include "speech/speech_recognizer.hpp"

#include <mutex>

#include "foundation/logger.hpp"
#include "pocketsphinx_recognizer.hpp"

namespace speech {

std::shared_ptr<SpeechRecognizer> SpeechRecognizer::make(const foundation::Locale& locale) {
    // The debug line is written once per process and names only the first caller's locale.
    static std::once_flag said;
    std::call_once(said, [&] {
        foundation::Logger("Platform", "SpeechRecognizer")
            .debug("Speech is recognised with the en-US model in every locale (the current one is %s)",
                   locale.identifier);
    });
    // The model is read from the environment again on each call, so changed variables reach later
    // recognizers.
    return std::make_shared<detail::PocketSphinxRecognizer>(locale, detail::SpeechModel::fromEnvironment());
}

AuthorizationStatus SpeechRecognizer::authorizationStatus() {
    return sys::PermissionStore::shared().status(sys::PermissionKind::speechRecognition);
}

void SpeechRecognizer::requestAuthorization(std::function<void(AuthorizationStatus status)> handler) {
    sys::PermissionStore::shared().requestAccess(sys::PermissionKind::speechRecognition, [handler](bool granted) {
        // The store's yes or no becomes authorized or denied; notDetermined never reaches the
        // handler from here.
        handler(granted ? AuthorizationStatus::authorized : AuthorizationStatus::denied);
    });
}

}  // namespace speech
