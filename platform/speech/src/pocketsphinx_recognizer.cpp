/*
 * Implements the speech recognizer on PocketSphinx. Each recognizer owns a Worker that receives a
 * decoder borrowed from the shared pool and keeps a queue of tasks. Calls to wake() post at most
 * one step at a time onto the decoding strand, and each step lets the front task drain its
 * request's audio, decode it in quarter-second slices and, once the audio ended or the speaker
 * paused, conclude. Reports reach delegates through deliver() on the Worker's other strand. The
 * Worker's mutex guards the model state, the tasks, who holds the decoder and the stepping flags,
 * and retire() returns the decoder once no step uses it.
 */
#include "pocketsphinx_recognizer.hpp"

#include <algorithm>
#include <chrono>
#include <span>
#include <vector>

#include <asio/post.hpp>

#include "concurrency/actor.hpp"
#include "concurrency/continuation.hpp"
#include "decoder_pool.hpp"
#include "foundation/logger.hpp"

namespace speech::detail {

namespace {

// A quarter of a second of audio at 16 kHz.
constexpr std::size_t kSliceSamples = 4000;

// A speaker who stays silent this long after speaking has finished the utterance: the
// recognition then delivers its final transcript without waiting for the end of the audio.
constexpr std::chrono::milliseconds kPauseThatEndsAnUtterance{2000};
// At 16 samples per millisecond, 2000 ms gives 32000 samples.
constexpr std::size_t kPauseSamples = 16 * static_cast<std::size_t>(kPauseThatEndsAnUtterance.count());

const foundation::Logger& log() {
    // Never destroyed: a step may still end during exit.
    static const auto* logger = new foundation::Logger("Platform", "SpeechRecognizer");
    return *logger;
}

// A strand runs its work one item at a time on the shared pool's threads.
Worker::Queue newQueue() { return asio::make_strand(concurrency::sharedPool().get_executor()); }

}  // namespace

// The worker.

Worker::Worker(SpeechModel model) : model(std::move(model)), queue(newQueue()), decoding_(newQueue()) {}

void Worker::wake() {
    {
        std::lock_guard lock(mutex);
        // `stepScheduled_` merges wakes: many arrivals before a step runs post a single step.
        if (retired_ || stepScheduled_) return;
        stepScheduled_ = true;
    }
    // The shared pointer keeps the worker alive until the posted step runs.
    asio::post(decoding_, [self = shared_from_this()] { self->step(); });
}

void Worker::step() {
    std::shared_ptr<PocketSphinxTask> task;
    Decoder* decoder = nullptr;
    {
        std::lock_guard lock(mutex);
        // The flag is cleared first, so audio that arrives during this step schedules another one.
        stepScheduled_ = false;
        // While the model is loading nothing runs; receive() wakes the worker once the model is
        // known.
        if (retired_ || modelState == Model::loading || tasks.empty()) return;
        task = tasks.front();
        // The decoder is read under the lock and used outside it; `stepping_` tells retire() that
        // a step holds it.
        decoder = decoder_.get();
        stepping_ = true;
    }
    // With no work, `over` is false and the task stays at the front; a null decoder, from a failed
    // model, makes the task fail.
    const bool over = task->hasWork() && task->step(decoder);
    {
        std::lock_guard lock(mutex);
        stepping_ = false;
        // The task is removed only if it is still at the front, since retire() may have cleared
        // the queue during the step.
        if (over && !tasks.empty() && tasks.front() == task) tasks.pop_front();
    }
    wake();  // the next task, or audio that arrived meanwhile
}

void Worker::receive(std::unique_ptr<Decoder> borrowed) {
    const bool loaded = borrowed != nullptr;
    std::vector<std::function<void(bool)>> waiters;
    std::weak_ptr<SpeechRecognizerDelegate> listener;
    {
        std::lock_guard lock(mutex);
        // Once retired, the decoder stays in `borrowed` and goes back to the pool below.
        if (!retired_) {
            modelState = loaded ? Model::loaded : Model::failed;
            decoder_ = std::move(borrowed);
            waiters.swap(modelWaiters_);
            listener = delegate;
        }
    }
    if (borrowed) {
        // The recognizer is gone already.
        DecoderPool::shared().giveBack(model, std::move(borrowed));
        return;
    }
    // Waiters are called outside the lock.
    for (auto& known : waiters) known(loaded);
    if (!loaded) {
        // Only a failure is announced, on the report queue.
        asio::post(queue, [listener] {
            if (auto receiver = listener.lock()) receiver->speechRecognizerAvailabilityDidChange(false);
        });
    }
    wake();
}

void Worker::whenModelKnown(std::function<void(bool available)> known) {
    bool available;
    {
        std::lock_guard lock(mutex);
        // A retired worker queues no waiter; the caller hears the current state at once, which is
        // not `loaded` while still loading.
        if (modelState == Model::loading && !retired_) {
            modelWaiters_.push_back(std::move(known));
            return;
        }
        available = modelState == Model::loaded;
    }
    known(available);
}

void Worker::retire() {
    std::vector<std::function<void(bool)>> waiters;
    std::unique_ptr<Decoder> idle;
    {
        std::lock_guard lock(mutex);
        retired_ = true;
        // Queued tasks get no further step, so they deliver nothing more.
        tasks.clear();
        waiters.swap(modelWaiters_);
        // A decoder between utterances and between steps goes back at once, so the next
        // recognizer finds it.
        if (decoder_ && !stepping_ && !decoder_->inUtterance()) idle = std::move(decoder_);
    }
    // Pending waiters hear that no model is available.
    for (auto& known : waiters) known(false);
    if (idle) {
        DecoderPool::shared().giveBack(model, std::move(idle));
        return;
    }
    // Otherwise after the step under way, if any, which is the decoder's only other user.
    asio::post(decoding_, [self = shared_from_this()] { self->giveBackDecoder(); });
}

// Runs on the decoding strand, so it runs after any step under way and closes the utterance that
// step left open.
void Worker::giveBackDecoder() {
    std::unique_ptr<Decoder> decoder;
    {
        std::lock_guard lock(mutex);
        decoder = std::move(decoder_);
    }
    if (!decoder) return;
    if (decoder->inUtterance()) {
        try {
            decoder->endUtterance();
        } catch (const DecoderError& error) {
            // A decoder that cannot end its utterance is not lent again.
            log().error("Recognition failed: %s", error.what());
            return;
        }
    }
    DecoderPool::shared().giveBack(model, std::move(decoder));
}

// The task.

PocketSphinxTask::PocketSphinxTask(std::shared_ptr<RequestAudio> audio,
                                   std::weak_ptr<SpeechRecognitionTaskDelegate> delegate, std::weak_ptr<Worker> worker,
                                   bool refused)
    : audio_(std::move(audio)), delegate_(std::move(delegate)), worker_(std::move(worker)), refused_(refused) {}

void PocketSphinxTask::finish() {
    // The flag is set before the wake, so the step it schedules sees it.
    finishing_.store(true);
    if (auto worker = worker_.lock()) worker->wake();
}

void PocketSphinxTask::cancel() {
    cancelled_.store(true);
    if (auto worker = worker_.lock()) worker->wake();
}

bool PocketSphinxTask::hasWork() {
    // A refusal, cancel or finish counts as work even with no audio, so a step runs and concludes
    // the task.
    if (refused_ || cancelled_.load() || finishing_.load()) return true;
    std::lock_guard lock(audio_->mutex);
    return !audio_->samples.empty() || audio_->ended;
}

bool PocketSphinxTask::step(Decoder* decoder) {
    // A refused or cancelled task, or one without a decoder, fails at once.
    if (refused_ || cancelled_.load() || !decoder) {
        conclude(decoder, false, {});
        return true;
    }
    std::vector<std::int16_t> samples;
    bool ended;
    bool reportPartialResults;
    {
        std::lock_guard lock(audio_->mutex);
        // The swap takes all the audio that waits and leaves the request an empty buffer, so the
        // lock is held only briefly.
        samples.swap(audio_->samples);
        // A finish is treated as the end of the audio: what is in hand is decoded, then the task
        // concludes.
        ended = audio_->ended || finishing_.load();
        reportPartialResults = audio_->reportPartialResults;
    }
    try {
        // An utterance spans steps; it starts only on the task's first step.
        if (!decoder->inUtterance()) decoder->startUtterance();
        // Audio that piled up while the decoder was busy is decoded in slices, so partial
        // transcriptions keep following the speech.
        std::span<const std::int16_t> rest(samples);
        while (!rest.empty()) {
            // Example: 10000 samples are decoded as slices of 4000, 4000 and 2000.
            std::span<const std::int16_t> slice = rest.first(std::min(rest.size(), kSliceSamples));
            rest = rest.subspan(slice.size());
            decoder->process(slice);
            const std::string hypothesis = decoder->hypothesis();
            if (reportPartialResults) reportHypothesis(hypothesis);
            // A cancel is noticed between slices.
            if (cancelled_.load()) {
                conclude(decoder, false, {});
                return true;
            }
            // A pause ends the task even when slices remain; the rest is dropped.
            if (pauseEndsUtterance(*decoder, slice.size(), hypothesis)) {
                ended = true;
                break;
            }
        }
        // The utterance stays open for the next step, and false keeps the task at the front.
        if (!ended) return false;
        decoder->endUtterance();
        std::string text = decoder->hypothesis();
        // An empty final transcript counts as not recognised.
        conclude(decoder, !text.empty(), text);
    } catch (const DecoderError& error) {
        log().error("Recognition failed: %s", error.what());
        // Any decoder failure fails the task.
        conclude(decoder, false, {});
    }
    return true;
}

// Silence counts once words were heard: from the moment the detector stopped hearing speech,
// which it says only after its own delay; audio decoded in the slice where it changed its
// mind is not counted, so the pause is never cut short.
bool PocketSphinxTask::pauseEndsUtterance(const Decoder& decoder, std::size_t samples, const std::string& hypothesis) {
    // Speech, or no words yet, resets the count.
    if (decoder.inSpeech() || hypothesis.empty()) {
        silence_.reset();
        return false;
    }
    // The first silent slice starts at the detector's delay, since the detector already waited
    // that long. Example: with a delay of 8000, counts of 8000, then 12000 and so on reach 32000
    // after six more 4000-sample slices.
    silence_ = silence_ ? *silence_ + samples : decoder.speechEndDelay();
    return *silence_ >= kPauseSamples;
}

void PocketSphinxTask::reportHypothesis(const std::string& text) {
    // Empty hypotheses and repeats of the last one are not reported.
    if (text.empty() || text == lastHypothesis_) return;
    lastHypothesis_ = text;
    deliverHypothesis(text);
}

void PocketSphinxTask::conclude(Decoder* decoder, bool recognised, const std::string& finalText) {
    // Closes an utterance that is still open, as on a cancel.
    if (decoder && decoder->inUtterance()) {
        try {
            decoder->endUtterance();
        } catch (const DecoderError& error) {
            log().error("Recognition failed: %s", error.what());
        }
    }
    {
        // The request takes no more audio: nothing would hear it.
        std::lock_guard lock(audio_->mutex);
        // A refused task's audio belongs to another task or was made empty for it, so it is left
        // untouched.
        if (!refused_) {
            audio_->ended = true;
            audio_->samples.clear();
        }
    }
    // Both reports go to the same strand, so the final result always comes before the finish.
    if (recognised) deliverFinalResult(finalText);
    deliverFinish(recognised);
}

template <typename Report>
void PocketSphinxTask::deliver(Report report) {
    auto worker = worker_.lock();
    // With the worker gone, nothing is delivered.
    if (!worker) return;
    // The posted report holds the task but only a weak delegate.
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
    : locale_(std::move(locale)), worker_(std::make_shared<Worker>(std::move(model))) {
    // The pool's callback holds the worker weakly; if the worker is gone, the decoder goes
    // straight back.
    std::weak_ptr<Worker> weak = worker_;
    DecoderPool::shared().borrow(worker_->model, [weak, model = worker_->model](std::unique_ptr<Decoder> decoder) {
        if (auto worker = weak.lock())
            worker->receive(std::move(decoder));
        else
            DecoderPool::shared().giveBack(model, std::move(decoder));
    });
}

// Does not wait for the decoding strand.
PocketSphinxRecognizer::~PocketSphinxRecognizer() { worker_->retire(); }

bool PocketSphinxRecognizer::isAvailable() const {
    std::lock_guard lock(worker_->mutex);
    // While the model is still loading, the recognizer counts as available.
    return worker_->modelState != Worker::Model::failed;
}

asio::awaitable<bool> PocketSphinxRecognizer::awaitAvailability() { return waitForModel(worker_); }

asio::awaitable<bool> PocketSphinxRecognizer::waitForModel(std::shared_ptr<Worker> worker) {
    auto body = [worker](concurrency::CheckedContinuation<bool> continuation) {
        // The continuation resumes either at once or later, on the thread that calls receive() or
        // retire().
        worker->whenModelKnown([continuation](bool available) { continuation.resume(available); });
    };
    auto wait = concurrency::withCheckedContinuation<bool>(std::move(body));
    co_return co_await std::move(wait);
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
        // `taken` lets each request feed only one task; a second task on it is refused.
        if (request && !audio->taken) {
            refused = false;
            audio->taken = true;
            std::weak_ptr<Worker> worker = worker_;
            // New audio wakes the worker, which is held weakly so the request does not keep it
            // alive.
            audio->onChange = [worker] {
                if (auto alive = worker.lock()) alive->wake();
            };
        }
    }
    auto task = std::make_shared<PocketSphinxTask>(audio, std::move(delegate), worker_, refused);
    {
        std::lock_guard lock(worker_->mutex);
        // The task waits behind earlier ones; only the front task is decoded.
        worker_->tasks.push_back(task);
    }
    worker_->wake();
    return task;
}

}  // namespace speech::detail
