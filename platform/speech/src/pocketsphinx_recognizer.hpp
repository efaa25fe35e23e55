#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <asio/strand.hpp>
#include <asio/thread_pool.hpp>

#include "decoder.hpp"
#include "request_audio.hpp"
#include "speech/speech_recognizer.hpp"

namespace speech::detail {

class PocketSphinxTask;

// What the recognizer's worker thread and its tasks share.
struct Worker {
    using Queue = asio::strand<asio::thread_pool::executor_type>;

    explicit Worker(Queue queue) : queue(std::move(queue)) {}

    void wake();

    // The serial queue every callback is delivered on.
    const Queue queue;

    std::mutex mutex;
    std::condition_variable changed;
    bool stopping = false;
    enum class Model { loading, loaded, failed } model = Model::loading;
    // Tasks in the order they were made; the first one is being recognised.
    std::deque<std::shared_ptr<PocketSphinxTask>> tasks;
    std::weak_ptr<SpeechRecognizerDelegate> delegate;
};

// A task of the PocketSphinx recognizer. Its flags are set from any thread; the rest belongs
// to the worker thread.
class PocketSphinxTask final : public SpeechRecognitionTask, public std::enable_shared_from_this<PocketSphinxTask> {
public:
    // A refused task fails at once: its request is missing or recognised by another task.
    PocketSphinxTask(std::shared_ptr<RequestAudio> audio, std::weak_ptr<SpeechRecognitionTaskDelegate> delegate,
                     std::weak_ptr<Worker> worker, bool refused);

    void finish() override;
    void cancel() override;

    // Worker thread: whether a step would do anything, and one step. A step decodes the audio
    // that has arrived and, once the audio has ended, finishes; true when the task is over.
    bool hasWork();
    bool step(Decoder* decoder);

private:
    void reportHypothesis(const Decoder& decoder);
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
};

class PocketSphinxRecognizer final : public SpeechRecognizer {
public:
    PocketSphinxRecognizer(foundation::Locale locale, SpeechModel model);
    // Ends the worker; tasks still waiting deliver nothing more.
    ~PocketSphinxRecognizer() override;

    const foundation::Locale& locale() const override { return locale_; }
    bool isAvailable() const override;
    void setDelegate(std::weak_ptr<SpeechRecognizerDelegate> delegate) override;
    std::shared_ptr<SpeechRecognitionTask> recognitionTask(
        std::shared_ptr<SpeechAudioBufferRecognitionRequest> request,
        std::weak_ptr<SpeechRecognitionTaskDelegate> delegate) override;

private:
    static void run(std::shared_ptr<Worker> worker, SpeechModel model);
    static std::unique_ptr<Decoder> loadModel(Worker& worker, const SpeechModel& model);

    const foundation::Locale locale_;
    const std::shared_ptr<Worker> worker_;
    std::thread thread_;
};

}  // namespace speech::detail
