#include "pocketsphinx_recognizer.hpp"

#include <algorithm>
#include <span>
#include <vector>

#include <asio/post.hpp>

#include "concurrency/actor.hpp"
#include "foundation/logger.hpp"

namespace speech::detail {

namespace {

// A quarter of a second of audio at 16 kHz.
constexpr std::size_t kSliceSamples = 4000;

const foundation::Logger& log() {
    static const foundation::Logger logger("Platform", "SpeechRecognizer");
    return logger;
}

}  // namespace

void Worker::wake() {
    { std::lock_guard lock(mutex); }
    changed.notify_all();
}

// The task.

PocketSphinxTask::PocketSphinxTask(std::shared_ptr<RequestAudio> audio,
                                   std::weak_ptr<SpeechRecognitionTaskDelegate> delegate, std::weak_ptr<Worker> worker,
                                   bool refused)
    : audio_(std::move(audio)), delegate_(std::move(delegate)), worker_(std::move(worker)), refused_(refused) {}

void PocketSphinxTask::finish() {
    finishing_.store(true);
    if (auto worker = worker_.lock()) worker->wake();
}

void PocketSphinxTask::cancel() {
    cancelled_.store(true);
    if (auto worker = worker_.lock()) worker->wake();
}

bool PocketSphinxTask::hasWork() {
    if (refused_ || cancelled_.load() || finishing_.load()) return true;
    std::lock_guard lock(audio_->mutex);
    return !audio_->samples.empty() || audio_->ended;
}

bool PocketSphinxTask::step(Decoder* decoder) {
    if (refused_ || cancelled_.load() || !decoder) {
        conclude(decoder, false, {});
        return true;
    }
    std::vector<std::int16_t> samples;
    bool ended;
    bool reportPartialResults;
    {
        std::lock_guard lock(audio_->mutex);
        samples.swap(audio_->samples);
        ended = audio_->ended || finishing_.load();
        reportPartialResults = audio_->reportPartialResults;
    }
    try {
        if (!decoder->inUtterance()) decoder->startUtterance();
        // Audio that piled up while the decoder was busy is decoded in slices, so partial
        // transcriptions keep following the speech.
        std::span<const std::int16_t> rest(samples);
        while (!rest.empty()) {
            std::span<const std::int16_t> slice = rest.first(std::min(rest.size(), kSliceSamples));
            rest = rest.subspan(slice.size());
            decoder->process(slice);
            if (reportPartialResults) reportHypothesis(*decoder);
            if (cancelled_.load()) {
                conclude(decoder, false, {});
                return true;
            }
        }
        if (!ended) return false;
        decoder->endUtterance();
        std::string text = decoder->hypothesis();
        conclude(decoder, !text.empty(), text);
    } catch (const DecoderError& error) {
        log().error("Recognition failed: %s", error.what());
        conclude(decoder, false, {});
    }
    return true;
}

void PocketSphinxTask::reportHypothesis(const Decoder& decoder) {
    std::string text = decoder.hypothesis();
    if (text.empty() || text == lastHypothesis_) return;
    lastHypothesis_ = text;
    deliverHypothesis(text);
}

void PocketSphinxTask::conclude(Decoder* decoder, bool recognised, const std::string& finalText) {
    if (decoder && decoder->inUtterance()) {
        try {
            decoder->endUtterance();
        } catch (const DecoderError& error) {
            log().error("Recognition failed: %s", error.what());
        }
    }
    if (recognised) deliverFinalResult(finalText);
    deliverFinish(recognised);
}

template <typename Report>
void PocketSphinxTask::deliver(Report report) {
    auto worker = worker_.lock();
    if (!worker) return;
    std::shared_ptr<SpeechRecognitionTask> task = shared_from_this();
    asio::post(worker->queue, [delegate = delegate_, task, report = std::move(report)] {
        if (auto receiver = delegate.lock()) report(*receiver, task);
    });
}

void PocketSphinxTask::deliverHypothesis(const std::string& text) {
    deliver([text](SpeechRecognitionTaskDelegate& delegate, const std::shared_ptr<SpeechRecognitionTask>& task) {
        delegate.speechRecognitionTaskDidHypothesizeTranscription(task, Transcription{text});
    });
}

void PocketSphinxTask::deliverFinalResult(const std::string& text) {
    deliver([text](SpeechRecognitionTaskDelegate& delegate, const std::shared_ptr<SpeechRecognitionTask>& task) {
        delegate.speechRecognitionTaskDidFinishRecognition(task, SpeechRecognitionResult{Transcription{text}, true});
    });
}

void PocketSphinxTask::deliverFinish(bool successfully) {
    deliver([successfully](SpeechRecognitionTaskDelegate& delegate, const std::shared_ptr<SpeechRecognitionTask>& task) {
        delegate.speechRecognitionTaskDidFinishSuccessfully(task, successfully);
    });
}

// The recognizer.

PocketSphinxRecognizer::PocketSphinxRecognizer(foundation::Locale locale, SpeechModel model)
    : locale_(std::move(locale)),
      worker_(std::make_shared<Worker>(asio::make_strand(concurrency::sharedPool().get_executor()))) {
    thread_ = std::thread(run, worker_, std::move(model));
}

PocketSphinxRecognizer::~PocketSphinxRecognizer() {
    {
        std::lock_guard lock(worker_->mutex);
        worker_->stopping = true;
    }
    worker_->changed.notify_all();
    thread_.join();
}

bool PocketSphinxRecognizer::isAvailable() const {
    std::unique_lock lock(worker_->mutex);
    worker_->changed.wait(lock, [this] { return worker_->model != Worker::Model::loading; });
    return worker_->model == Worker::Model::loaded;
}

void PocketSphinxRecognizer::setDelegate(std::weak_ptr<SpeechRecognizerDelegate> delegate) {
    std::lock_guard lock(worker_->mutex);
    worker_->delegate = std::move(delegate);
}

std::shared_ptr<SpeechRecognitionTask> PocketSphinxRecognizer::recognitionTask(
    std::shared_ptr<SpeechAudioBufferRecognitionRequest> request, std::weak_ptr<SpeechRecognitionTaskDelegate> delegate) {
    std::shared_ptr<RequestAudio> audio =
        request ? RequestAccess::audio(*request) : std::make_shared<RequestAudio>();
    bool refused = true;
    {
        std::lock_guard lock(audio->mutex);
        if (request && !audio->taken) {
            refused = false;
            audio->taken = true;
            std::weak_ptr<Worker> worker = worker_;
            audio->onChange = [worker] {
                if (auto alive = worker.lock()) alive->wake();
            };
        }
    }
    auto task = std::make_shared<PocketSphinxTask>(audio, std::move(delegate), worker_, refused);
    {
        std::lock_guard lock(worker_->mutex);
        worker_->tasks.push_back(task);
    }
    worker_->changed.notify_all();
    return task;
}

std::unique_ptr<Decoder> PocketSphinxRecognizer::loadModel(Worker& worker, const SpeechModel& model) {
    std::unique_ptr<Decoder> decoder;
    try {
        decoder = std::make_unique<Decoder>(model);
    } catch (const DecoderError& error) {
        log().error("Speech recognition is not available: %s", error.what());
    }
    std::weak_ptr<SpeechRecognizerDelegate> delegate;
    {
        std::lock_guard lock(worker.mutex);
        worker.model = decoder ? Worker::Model::loaded : Worker::Model::failed;
        delegate = worker.delegate;
    }
    worker.changed.notify_all();
    if (!decoder) {
        asio::post(worker.queue, [delegate] {
            if (auto receiver = delegate.lock()) receiver->speechRecognizerAvailabilityDidChange(false);
        });
    }
    return decoder;
}

void PocketSphinxRecognizer::run(std::shared_ptr<Worker> worker, SpeechModel model) {
    std::unique_ptr<Decoder> decoder = loadModel(*worker, model);
    while (true) {
        std::shared_ptr<PocketSphinxTask> task;
        {
            std::unique_lock lock(worker->mutex);
            worker->changed.wait(lock, [&] {
                return worker->stopping || (!worker->tasks.empty() && worker->tasks.front()->hasWork());
            });
            if (worker->stopping) return;
            task = worker->tasks.front();
        }
        if (task->step(decoder.get())) {
            std::lock_guard lock(worker->mutex);
            worker->tasks.pop_front();
        }
    }
}

}  // namespace speech::detail
