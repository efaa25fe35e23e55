#pragma once

// A scripted speech recognizer in place of PocketSphinx: the test plays the platform and sends
// the task reports itself.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include <asio/awaitable.hpp>

#include "concurrency/continuation.hpp"
#include "speech/speech_recognizer.hpp"

class ScriptedTask final : public speech::SpeechRecognitionTask {
public:
    void finish() override { finished = true; }
    void cancel() override { cancelled = true; }
    std::atomic<bool> finished{false};
    std::atomic<bool> cancelled{false};
};

// Hands out scripted tasks and keeps them for the test. Its model is there at once, unless the
// test holds it back.
class ScriptedRecognizer final : public speech::SpeechRecognizer {
public:
    const foundation::Locale& locale() const override { return locale_; }
    bool isAvailable() const override { return available.load(); }
    asio::awaitable<bool> awaitAvailability() override {
        auto body = [this](concurrency::CheckedContinuation<bool> continuation) {
            {
                std::lock_guard lock(mutex_);
                if (modelHeld_) {
                    modelWaiters_.push_back(std::move(continuation));
                    return;
                }
            }
            continuation.resume(available.load());
        };
        auto wait = concurrency::withCheckedContinuation<bool>(std::move(body));
        co_return co_await std::move(wait);
    }
    void setDelegate(std::weak_ptr<speech::SpeechRecognizerDelegate> delegate) override {
        std::lock_guard lock(mutex_);
        delegate_ = std::move(delegate);
    }
    std::shared_ptr<speech::SpeechRecognitionTask> recognitionTask(
        std::shared_ptr<speech::SpeechAudioBufferRecognitionRequest> request,
        std::weak_ptr<speech::SpeechRecognitionTaskDelegate>) override {
        if (onRequest) onRequest(request);
        auto task = std::make_shared<ScriptedTask>();
        std::lock_guard lock(mutex_);
        tasks_.push_back(task);
        return task;
    }

    std::shared_ptr<ScriptedTask> lastTask() {
        std::lock_guard lock(mutex_);
        return tasks_.empty() ? nullptr : tasks_.back();
    }
    std::shared_ptr<speech::SpeechRecognizerDelegate> delegate() {
        std::lock_guard lock(mutex_);
        return delegate_.lock();
    }

    // The model "loads" until released: awaitAvailability() waits meanwhile.
    void holdModel() {
        std::lock_guard lock(mutex_);
        modelHeld_ = true;
    }
    bool isModelAwaited() {
        std::lock_guard lock(mutex_);
        return !modelWaiters_.empty();
    }
    void releaseModel() {
        std::vector<concurrency::CheckedContinuation<bool>> waiting;
        {
            std::lock_guard lock(mutex_);
            modelHeld_ = false;
            waiting.swap(modelWaiters_);
        }
        for (const auto& continuation : waiting) continuation.resume(available.load());
    }

    std::atomic<bool> available{true};
    // Sees each request a task is made for; set it before the first start.
    std::function<void(const std::shared_ptr<speech::SpeechAudioBufferRecognitionRequest>&)> onRequest;

private:
    foundation::Locale locale_ = foundation::Locale::fromIdentifier("en_US");
    std::mutex mutex_;
    std::vector<std::shared_ptr<ScriptedTask>> tasks_;
    std::weak_ptr<speech::SpeechRecognizerDelegate> delegate_;
    bool modelHeld_ = false;
    std::vector<concurrency::CheckedContinuation<bool>> modelWaiters_;
};
