/*
 * Subscribes to a recognizer's partial-results publisher and records every delivered text, and how
 * it completed, under one mutex. Both callbacks notify the condition variable, so untilCompleted()
 * can block for the completion and then return a copy of the texts, while the other accessors read
 * the same state without waiting.
 */
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "ostrev/human_recognizer.hpp"

// What one recognition's publisher delivered.
class PartialsSeen {
public:
    explicit PartialsSeen(const ostrev::HumanRecognizer::PartialResults& publisher) {
        subscription_ = publisher.sink(
            [this](const concurrency::Completion<ostrev::HumanRecognizerError>& completion) {
                std::lock_guard lock(mutex_);
                finished_ = completion.isFinished();
                completed_ = true;
                changed_.notify_all();
            },
            [this](const std::string& text) {
                std::lock_guard lock(mutex_);
                texts_.push_back(text);
                changed_.notify_all();
            });
    }
    // The texts, once the publisher has completed; throws when it does not.
    std::vector<std::string> untilCompleted() {
        std::unique_lock lock(mutex_);
        // Waits on completed_ alone, not on texts; the predicate also covers a completion that
        // arrived before the wait began, and spurious wakeups.
        if (!changed_.wait_for(lock, std::chrono::seconds(10), [this] { return completed_; }))
            throw std::runtime_error("the publisher did not complete");
        return texts_;
    }
    bool completed() {
        std::lock_guard lock(mutex_);
        return completed_;
    }
    bool finishedNormally() {
        std::lock_guard lock(mutex_);
        return completed_ && finished_;
    }
    std::vector<std::string> texts() {
        std::lock_guard lock(mutex_);
        return texts_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> texts_;
    bool completed_ = false;
    bool finished_ = false;
    // Declared last, so it is destroyed before the mutex, condition variable and texts that the
    // callbacks touch.
    concurrency::Cancellable subscription_;
};
