#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "audio_converter.hpp"
#include "speech/recognition_request.hpp"

namespace speech::detail {

// What a request has received, shared by the request (the capturing thread appends) and the
// task that recognises it (the recognizer's worker takes the samples).
struct RequestAudio {
    std::mutex mutex;
    AudioConverter converter;
    // 16 kHz mono samples the task has not taken yet.
    std::vector<std::int16_t> samples;
    bool ended = false;
    bool reportPartialResults = true;
    // Whether a task recognises this request already.
    bool taken = false;
    // Called after new samples or the end arrived (outside the lock): wakes the task's worker.
    std::function<void()> onChange;
};

struct RequestAccess {
    static std::shared_ptr<RequestAudio> audio(const SpeechAudioBufferRecognitionRequest& request) {
        return request.audio_;
    }
};

}  // namespace speech::detail
