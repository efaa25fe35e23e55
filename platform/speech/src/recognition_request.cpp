/*
 * Keeps a request's audio in a RequestAudio shared with its recognising task, each field read or
 * written under that struct's mutex. Buffers are converted into samples until endAudio flushes the
 * converter and sets ended; after that, append and endAudio return at once.
 */
#include "speech/recognition_request.hpp"

#include "request_audio.hpp"

namespace speech {

SpeechAudioBufferRecognitionRequest::SpeechAudioBufferRecognitionRequest()
    : audio_(std::make_shared<detail::RequestAudio>()) {}

SpeechAudioBufferRecognitionRequest::~SpeechAudioBufferRecognitionRequest() = default;

bool SpeechAudioBufferRecognitionRequest::shouldReportPartialResults() const {
    std::lock_guard lock(audio_->mutex);
    return audio_->reportPartialResults;
}

void SpeechAudioBufferRecognitionRequest::setShouldReportPartialResults(bool report) {
    std::lock_guard lock(audio_->mutex);
    audio_->reportPartialResults = report;
}

void SpeechAudioBufferRecognitionRequest::append(const media::AudioPCMBuffer& buffer) {
    std::function<void()> onChange;
    {
        std::lock_guard lock(audio_->mutex);
        if (audio_->ended) return;
        audio_->converter.convert(buffer, audio_->samples);
        // Copied under the lock and called after it is released, so the callback may lock the same
        // non-recursive mutex.
        onChange = audio_->onChange;
    }
    if (onChange) onChange();
}

void SpeechAudioBufferRecognitionRequest::endAudio() {
    std::function<void()> onChange;
    {
        std::lock_guard lock(audio_->mutex);
        if (audio_->ended) return;
        // The converter's remainder lands in samples in the same locked step that sets ended, so
        // the task never sees the end before the last samples.
        audio_->converter.flush(audio_->samples);
        audio_->ended = true;
        onChange = audio_->onChange;
    }
    if (onChange) onChange();
}

}  // namespace speech
