#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <asio/strand.hpp>
#include <asio/thread_pool.hpp>

#include "decoder.hpp"
#include "request_audio.hpp"
#include "speech/speech_recognizer.hpp"

namespace speech::detail {

class PocketSphinxTask;

// What a recognizer, its tasks and the decoder pool's delivery share. The recognizer borrows
// a decoder from the pool for its life; its tasks are decoded one step at a time on a serial
// queue of the shared pool, and their reports go out on another.
struct Worker : std::enable_shared_from_this<Worker> {
    using Queue = asio::strand<asio::thread_pool::executor_type>;

    explicit Worker(SpeechModel model);

    // Schedules a decoding step: audio, a finish or a cancel arrived, or a task ended.
    void wake();
    // From the pool: the borrowed decoder, or nullptr when the model cannot be loaded.
    void receive(std::unique_ptr<Decoder> borrowed);
    // Calls `known` with whether the model loaded, once that is known (at once if it is).
    void whenModelKnown(std::function<void(bool available)> known);
    // The recognizer is gone: no more steps, and the decoder goes back to the pool.
    void retire();

    const SpeechModel model;
    // The serial queue every report is delivered on.
    const Queue queue;

    std::mutex mutex;
    enum class Model { loading, loaded, failed } modelState = Model::loading;
    // Tasks in the order they were made; the first one is being recognised.
    std::deque<std::shared_ptr<PocketSphinxTask>> tasks;
    std::weak_ptr<SpeechRecognizerDelegate> delegate;

private:
    void step();
    void giveBackDecoder();

    // Where the decoder is used, one step at a time.
    const Queue decoding_;
    // Set under the mutex; used on the decoding queue only.
    std::unique_ptr<Decoder> decoder_;
    std::vector<std::function<void(bool)>> modelWaiters_;
    bool stepScheduled_ = false;
    bool stepping_ = false;
    bool retired_ = false;
};

// A task of the PocketSphinx recognizer. Its flags are set from any thread; the rest belongs
// to the decoding queue.
class PocketSphinxTask final : public SpeechRecognitionTask, public std::enable_shared_from_this<PocketSphinxTask> {
public:
    // A refused task fails at once: its request is missing or recognised by another task.
    PocketSphinxTask(std::shared_ptr<RequestAudio> audio, std::weak_ptr<SpeechRecognitionTaskDelegate> delegate,
                     std::weak_ptr<Worker> worker, bool refused);

    void finish() override;
    void cancel() override;

    // Decoding queue: whether a step would do anything, and one step. A step decodes the
    // audio that has arrived and finishes once the audio has ended or the speaker paused after
    // speaking; true when the task is over. Without a decoder (the model cannot be loaded) the
    // task fails.
    bool hasWork();
    bool step(Decoder* decoder);

private:
    bool pauseEndsUtterance(const Decoder& decoder, std::size_t samples, const std::string& hypothesis);
    void reportHypothesis(const std::string& text);
    void conclude(Decoder* decoder, bool recognised, const std::string& finalText);
    // Hands a report to the delegate on the recognizer's queue.
    template <typename Report>
    void deliver(Report report);
    void deliverHypothesis(const std::string& text);
    void deliverFinalResult(const std::string& text);
    void deliverFinish(bool successfully);

    const std::shared_ptr<RequestAudio> audio_;
    const std::weak_ptr<SpeechRecognitionTaskDelegate> delegate_;
    const std::weak_ptr<Worker> worker_;
    std::atomic<bool> finishing_{false};
    std::atomic<bool> cancelled_{false};
    const bool refused_;

    std::string lastHypothesis_;
    // Silence since the detector last heard speech, once words were recognised (samples).
    std::optional<std::size_t> silence_;
};

class PocketSphinxRecognizer final : public SpeechRecognizer {
public:
    // Borrows a decoder of `model`; when none is idle, the pool loads one in the background.
    PocketSphinxRecognizer(foundation::Locale locale, SpeechModel model);
    // Never waits: tasks still waiting deliver nothing more, and the decoder goes back to the
    // pool once the step under way (if any) is done.
    ~PocketSphinxRecognizer() override;

    const foundation::Locale& locale() const override { return locale_; }
    bool isAvailable() const override;
    asio::awaitable<bool> awaitAvailability() override;
    void setDelegate(std::weak_ptr<SpeechRecognizerDelegate> delegate) override;
    std::shared_ptr<SpeechRecognitionTask> recognitionTask(
        std::shared_ptr<SpeechAudioBufferRecognitionRequest> request,
        std::weak_ptr<SpeechRecognitionTaskDelegate> delegate) override;

private:
    static asio::awaitable<bool> waitForModel(std::shared_ptr<Worker> worker);

    const foundation::Locale locale_;
    const std::shared_ptr<Worker> worker_;
};

}  // namespace speech::detail
