#pragma once

#include <memory>
#include <string>

namespace speech {

// A transcription of what was said; formattedString is its text, words separated by spaces.
struct Transcription {
    std::string formattedString;
};

struct SpeechRecognitionResult {
    Transcription bestTranscription;
    // True for the transcription of the whole audio, once it has ended.
    bool isFinal = false;
};

// One recognition of a request's audio. Its delegate hears about it on the recognizer's
// queue, in this order: partial transcriptions while audio arrives, then the final result
// when the audio has ended and something was recognised, then the finish.
class SpeechRecognitionTask {
public:
    virtual ~SpeechRecognitionTask() = default;

    // Takes no more audio and finishes with the audio it has: the final result, if any, then
    // the finish.
    virtual void finish() = 0;
    // Stops at once: no more results, and the finish reports failure.
    virtual void cancel() = 0;
};

class SpeechRecognitionTaskDelegate {
public:
    virtual ~SpeechRecognitionTaskDelegate() = default;

    // The whole transcription so far, each time it changes.
    virtual void speechRecognitionTaskDidHypothesizeTranscription(const std::shared_ptr<SpeechRecognitionTask>& task,
                                                                  const Transcription& transcription) = 0;
    virtual void speechRecognitionTaskDidFinishRecognition(const std::shared_ptr<SpeechRecognitionTask>& task,
                                                           const SpeechRecognitionResult& result) = 0;
    // The task is over: successfully when a final result was delivered; not when nothing was
    // recognised, the task was cancelled or the recognizer failed.
    virtual void speechRecognitionTaskDidFinishSuccessfully(const std::shared_ptr<SpeechRecognitionTask>& task,
                                                            bool successfully) = 0;
};

}  // namespace speech
