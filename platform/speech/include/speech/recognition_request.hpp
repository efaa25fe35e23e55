#pragma once

#include <memory>

#include "media/audio_buffer.hpp"

namespace speech {

namespace detail {
struct RequestAudio;
struct RequestAccess;
}  // namespace detail

// The audio of one recognition, appended buffer by buffer as it is captured (from any thread)
// and ended when the speaker is done. A request serves one recognition task.
class SpeechAudioBufferRecognitionRequest {
public:
    SpeechAudioBufferRecognitionRequest();
    ~SpeechAudioBufferRecognitionRequest();
    SpeechAudioBufferRecognitionRequest(const SpeechAudioBufferRecognitionRequest&) = delete;
    SpeechAudioBufferRecognitionRequest& operator=(const SpeechAudioBufferRecognitionRequest&) = delete;

    // Whether the task reports partial transcriptions while the audio goes on (default true).
    bool shouldReportPartialResults() const;
    void setShouldReportPartialResults(bool report);

    // Adds a buffer of any rate and channel count; it is converted at once to what the
    // recognizer hears (16 kHz mono). Ignored after endAudio().
    void append(const media::AudioPCMBuffer& buffer);
    // No more audio will come: the task finishes with what it has.
    void endAudio();

private:
    friend struct detail::RequestAccess;
    std::shared_ptr<detail::RequestAudio> audio_;
};

}  // namespace speech
