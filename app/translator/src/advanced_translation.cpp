/*
 * Runs the advanced translation screen's model. A run records a movie from the capture session
 * while the speech recognizer (human mode) or the pet recognizer (pet mode) listens, then composes
 * two result movies with subtitles and plays one of them. Each start() makes a Run with a new
 * generation. Every coroutine locks the model through a weak pointer after each await and checks
 * that its generation is still current, so a reset, a newer start or the model's end drops late
 * work. recorderOwner_ and microphoneOwner_ record which generation last took the recorder and the
 * speech recognizer, and release() closes them only for that owner. Model state is touched on the
 * main actor, where every coroutine is spawned.
 */
#include "translator/advanced_translation.hpp"

#include <chrono>
#include <exception>
#include <utility>

#include "analytics/analytics.hpp"
#include "app/device_volume.hpp"
#include "app/notification_names.hpp"
#include "calvane/movie_composer.hpp"
#include "concurrency/main_actor.hpp"
#include "concurrency/notification_publisher.hpp"
#include "concurrency/task.hpp"
#include "concurrency/transaction.hpp"
#include "events/event.hpp"
#include "foundation/bundle.hpp"
#include "foundation/file_manager.hpp"
#include "foundation/locale.hpp"
#include "foundation/notification_center.hpp"
#include "graphics/image.hpp"
#include "media/audio_session.hpp"
#include "media/microphone_permission_error.hpp"
#include "registry/registry.hpp"
#include "speech/speech_recognizer.hpp"
#include "translator/document_files.hpp"
#include "translator/translator_resources.hpp"

namespace quimbel {

using Case = AdvancedTranslationState::Case;
using Position = media::CaptureDevicePosition;

// One translation, from start() until it ends: its direction, where its start stands, the
// subscriptions to its recognizer's results and the times its subtitles are measured from.
struct AdvancedTranslation::Run {
    // Only the generation and mode are set here; the flags stay false and the two times stay zero
    // until startRecording() fills them once the recorder runs.
    Run(Generation generation, TranslationMode mode) : generation(generation), mode(mode) {}

    // Fixed for the run's life; currentRun() and isCurrent() compare it with the generation a
    // coroutine carries to tell whether that coroutine's run is still the live one.
    const Generation generation;
    // Read when the recording task begins.
    TranslationMode mode;
    // The recording and its timer run: stop() can act.
    bool started = false;
    // A stop came while the start was under way; it runs once the recording has started.
    bool stopPending = false;
    // The partial-result and pet-phrase subscriptions end when run_ is reset, so results of an
    // ended run stop reaching the model.
    concurrency::CancellableSet subscriptions;
    // The subscription to the speech recognizer's final result.
    concurrency::Cancellable finalResult;
    // When the recorder started: the 30-second limit counts from here.
    concurrency::TimePoint recordingStartedAt{};
    // When the latest subtitle arrived (at first: when the recording started).
    concurrency::TimePoint lastSubtitleAt{};
};

namespace {

// Durations as fractional seconds: 1500 ms gives 1.5. Used for subtitle gaps, progress and the
// recording length.
double seconds(concurrency::Duration duration) { return std::chrono::duration<double>(duration).count(); }

// Every time stamp comes from the shared clock, so the recording start, the subtitle gaps and
// stop()'s one-second test measure on one scale.
concurrency::TimePoint now() { return concurrency::Clock::shared().now(); }

// Resolved from the shared registry on each use and dereferenced, so an Analytics service must be
// registered before any event is sent.
common::Analytics& analytics() { return *common::sharedRegistry().resolve<common::Analytics>(); }

// With no camera chosen, human mode uses the front camera and pet mode the back one;
// switchCamera() starts from the opposite side.
Position defaultCamera(TranslationMode mode) {
    return mode == TranslationMode::human ? Position::front : Position::back;
}

// A picture of the main bundle; none when the bundle does not have it.
std::optional<std::string> bundlePicturePath(const char* name) {
    const auto url = foundation::Bundle::main().url(name, "png");
    if (!url) return std::nullopt;
    return url->path().string();
}

// No path gives no image; otherwise the result of Image::fromFile, which the composer receives as
// the hero or the watermark.
std::optional<graphics::Image> pictureAt(const std::optional<std::string>& path) {
    if (!path) return std::nullopt;
    return graphics::Image::fromFile(*path);
}

// Words as the keyword search takes them: split at spaces and tabs, empty words kept.
std::vector<std::string> wordsOf(const std::string& text) {
    // Starts with one empty word so that each separator opens a new word: "hi  cat" gives "hi",
    // "", "cat", and an empty text gives one empty word.
    std::vector<std::string> words(1);
    for (const char c : text) {
        if (c == ' ' || c == '\t') {
            words.emplace_back();
        } else {
            words.back().push_back(c);
        }
    }
    return words;
}

}  // namespace

// Creation.

std::shared_ptr<AdvancedTranslation> AdvancedTranslation::make() {
    // The subscriptions capture weak_from_this(), which is empty until a shared_ptr owns the
    // model, so they are made here and not in the constructor.
    auto model = std::make_shared<AdvancedTranslation>(Key());
    model->observeNotifications();
    model->observePlaybackEnd();
    return model;
}

// The capture session is shared: the session handler configures and runs it, and the advanced
// recorder records from it. The pet recognizer gets the vocabulary, which loads empty when
// unreadable. The sizes start at the composer's default hero and frame sizes.
AdvancedTranslation::AdvancedTranslation(Key)
    : captureSession_(std::make_shared<media::CaptureSession>()),
      session_(CaptureSessionHandler::make(captureSession_)),
      human_(ostrev::HumanRecognizer::make()),
      pet_(ostrev::PetRecognizer::make(loadVocabulary())),
      recorder_(ostrev::AdvancedMediaRecorder::make(captureSession_)),
      emojiRegistry_(loadEmojiRegistry()),
      sizes_(calvane::MovieComposer::defaultHeroSize, calvane::MovieComposer::defaultFrameSize),
      player_(std::make_shared<media::Player>()) {}

AdvancedTranslation::~AdvancedTranslation() {
    // A run under way ends with its model: nothing is left to see it. Its processing is
    // cancelled, and the recording finished, before the process may exit.
    cancelProcessing();
    // release() gets an empty weak pointer, so its ownership test passes for both the recorder and
    // the microphone: it stops a recording still running and deactivates the speech recognizer
    // with no model left to check.
    if (run_) {
        // The guard moves into the coroutine, which outlives this object, and is dropped only when
        // release() returns.
        concurrency::ExitGuard guard;
        spawnOnMain(release(Weak(), run_->generation, recorder_, human_, std::move(guard)));
        // Ended after the spawn: release() already holds the recorder, the recognizer and the
        // generation, and the run's subscriptions end here.
        endRun();
    }
}

void AdvancedTranslation::observeNotifications() {
    auto& center = foundation::NotificationCenter::defaultCenter();
    Weak weak = weak_from_this();
    // Both popups' dismissals come here. The camera goes off and is marked not to be restored by
    // the reset, then the generation current at this moment is reset; a newer start before the
    // reset's steps run makes them do nothing.
    auto closed = [weak] {
        auto self = weak.lock();
        if (!self) return;
        self->configureCamera(false);
        self->shouldRestoreCamera_ = false;
        spawnOnMain(resetWork(self, self->generation_));
    };
    concurrency::notificationPublisher(center, NotificationName::permissionWarningClosed)
        .merge(concurrency::notificationPublisher(center, NotificationName::translatorErrorClosed))
        .sink([closed](const foundation::Notification&) {
            // The screens post from the main thread; the model is touched there only.
            if (concurrency::MainActor::shared().isCurrentThread()) {
                closed();
            } else {
                // post() runs the closure later on the main actor. The closure locks the weak
                // pointer itself, so a model gone by then is skipped.
                concurrency::MainActor::shared().post(closed);
            }
        })
        .store(cancellables_);
}

void AdvancedTranslation::observePlaybackEnd() {
    Weak weak = weak_from_this();
    concurrency::notificationPublisher(foundation::NotificationCenter::defaultCenter(),
                                       media::PlayerItem::didPlayToEndTimeNotification)
        .receiveOn(concurrency::MainActor::shared().executor())
        .sink([weak](const foundation::Notification&) {
            auto self = weak.lock();
            if (!self) return;
            self->log_.debug("Playback finished");
            // Reaching the end of playback pauses the model, which pauses the waveform and clears
            // isPlaying.
            self->pause();
        })
        .store(cancellables_);
}

// Writes the state without animation; enter() wraps it in one. Only recording loops the waveform.
// Idle leaves the waveform as it was and re-enables the start button that start() disabled. The
// other three cases pause the waveform.
void AdvancedTranslation::setState(AdvancedTranslationState state) {
    state_ = std::move(state);
    switch (state_->value()) {
        case Case::recording:
            waveformPlaybackMode_ = ui::LottiePlayback::looping();
            break;
        case Case::idle:
            isStartButtonDisabled_ = false;
            break;
        case Case::error:
        case Case::ready:
        case Case::processing:
            waveformPlaybackMode_ = ui::LottiePlayback::paused();
            break;
    }
}

// Used for the transitions the screen animates; partial transcripts and the processing state go
// through setState() directly, so they change without animation.
void AdvancedTranslation::enter(AdvancedTranslationState state) {
    concurrency::withAnimation([&] { setState(std::move(state)); });
}

// Every write, even of the same mode, sends TranslationModeChanged. A run already started keeps in
// Run::mode the mode it read in startRun(), and stop() uses that.
void AdvancedTranslation::setMode(TranslationMode mode) {
    mode_ = mode;
    analytics().send(Event::translationModeChanged(mode));
}

void AdvancedTranslation::send(const std::string& name) const { analytics().send(Event(name)); }

// Fire-and-forget: the spawned task is not kept. startProcessing(), which must be able to cancel
// its task, spawns on its own.
void AdvancedTranslation::spawnOnMain(asio::awaitable<void> work) {
    concurrency::spawn(concurrency::MainActor::shared().executor(), std::move(work));
}

// The capture session.

void AdvancedTranslation::startCaptureSession() {
    log_.debug("Starting capture session");
    // startSession() runs as its own task, so this returns before the session is running.
    spawnOnMain(session_->startSession());
}

void AdvancedTranslation::stopCaptureSession() {
    log_.debug("Stopping capture session");
    spawnOnMain(session_->stopSession());
}

// Runs.

bool AdvancedTranslation::isCurrent(Generation generation) const { return run_ && run_->generation == generation; }

// A null result means the coroutine's run has ended or a newer run replaced it; callers return
// then.
AdvancedTranslation::Run* AdvancedTranslation::currentRun(Generation generation) {
    return isCurrent(generation) ? run_.get() : nullptr;
}

void AdvancedTranslation::endRun() {
    // The run's progress timer stops; the next run schedules its own in startRecording().
    if (recordingTimer_) {
        recordingTimer_->invalidate();
        recordingTimer_.reset();
    }
    // A stop before any speech keeps listening past the run's end. The final-result subscription
    // moves into silentStop_, so the recognizer's late answer can still raise the recognition
    // popup after the reset.
    if (run_ && isSilentStop(run_->generation)) {
        silentStop_->answer = std::move(run_->finalResult);
    }
    run_.reset();  // its other subscriptions end with it
}

// Called once an error state is entered: the run, its timer and any processing end at once, and
// the recorder and microphone close later in a coroutine that carries the old generation.
void AdvancedTranslation::endRunWithError() {
    if (!run_) return;
    const Generation generation = run_->generation;
    endRun();
    cancelProcessing();
    releaseLater(generation);
}

// Only cancels the task. processing_ stays set, so resetWork() and the next processing can still
// wait on its ended future.
void AdvancedTranslation::cancelProcessing() {
    if (processing_) processing_->task.cancel();
}

// Start.

void AdvancedTranslation::start() {
    // The start button stays disabled until the state returns to idle, where setState() re-enables
    // it; the stop button is enabled for this run.
    isStartButtonDisabled_ = true;
    isStopButtonDisabled_ = false;
    analytics().send(Event::translationRecordingStarted(mode_, chosenCamera_));
    log_.debug("Starting audio session");
    // An audio session that fails to activate is only logged; the run goes on.
    try {
        media::AudioSession::shared().setActive(true);
    } catch (const std::exception& error) {
        log_.error("Error starting audio session: %@", error);
    }
    // startTime_ feeds stop()'s one-second test and the completed-recording duration.
    startTime_ = now();
    isCancelled_ = false;
    recordingProgress_ = 0;

    // The old run, its processing and the last silent-stop answer are dropped before the
    // generation moves, so none of them can act on the new run. The old recorder and microphone
    // are not released here; the new run's start sets the owner fields to its own generation.
    endRun();
    cancelProcessing();
    silentStop_.reset();  // the last run's answer no longer counts
    // Generations only grow. A coroutine's generation matches run_ only while its run is the
    // latest one and has not ended.
    const Generation generation = ++generation_;
    run_ = std::make_unique<Run>(generation, mode_);
    // The mode is read when the task runs, not here, so a mode switch between the tap and the task
    // decides the run's direction.
    spawnOnMain(startRun(weak_from_this(), generation));
}

asio::awaitable<void> AdvancedTranslation::startRun(Weak weak, Generation generation) {
    TranslationMode mode;
    {
        auto self = weak.lock();
        if (!self) co_return;
        Run* run = self->currentRun(generation);
        if (!run) co_return;
        // The run stores the mode it actually used; stop() picks the recognizer to stop from it.
        run->mode = mode = self->mode_;
    }
    if (mode == TranslationMode::pet) {
        co_await startPet(weak, generation);
    } else {
        co_await startHuman(weak, generation);
    }
}

asio::awaitable<void> AdvancedTranslation::startHuman(Weak weak, Generation generation) {
    std::shared_ptr<ostrev::HumanRecognizer> human;
    std::shared_ptr<ostrev::AdvancedMediaRecorder> recorder;
    {
        auto self = weak.lock();
        if (!self || !self->isCurrent(generation)) co_return;
        // Recording is entered before the recognizer is asked, so the screen shows recording while
        // permission and start-up are awaited.
        self->enter(AdvancedTranslationState::recording());
        self->subtitles_.clear();
        // This generation now owns the microphone, so a release() of an older run no longer
        // deactivates the recognizer.
        self->microphoneOwner_ = generation;
        human = self->human_;
        recorder = self->recorder_;
    }

    // The answer of a first request, on whatever thread gave it; the model is not touched.
    auto authorizationHandler = [](speech::AuthorizationStatus status) {
        analytics().send(Event(status == speech::AuthorizationStatus::authorized
                                   ? "TranslationSpeechRecognitionPermissionGranted"
                                   : "TranslationSpeechRecognitionPermissionRestricted"));
    };
    // The recognizer starts first and the recorder second. A recorder that did not start because
    // the run ended meanwhile drops the recognition, which sends control to the cleanup branch
    // below.
    std::optional<ostrev::HumanRecognizer::Recognition> recognition;
    std::exception_ptr failure;
    try {
        auto starting = human->start(authorizationHandler);
        recognition.emplace(co_await std::move(starting));
        auto recording = startRecording(weak, generation);
        if (!co_await std::move(recording)) recognition.reset();
    } catch (...) {
        failure = std::current_exception();
    }

    auto self = weak.lock();
    // An error of a run that is still current becomes an error state. An error of an ended run is
    // swallowed and goes to the cleanup below.
    if (failure && self && self->isCurrent(generation)) {
        self->startFailed(TranslationMode::human, failure);
        co_return;
    }
    // self is released before the await so the cleanup does not keep the model alive. release()
    // checks ownership by generation, so it leaves the recorder and microphone alone once a newer
    // run owns them.
    if (!recognition || !self || !self->isCurrent(generation)) {
        // The run ended while it started: what it opened closes now.
        self.reset();
        concurrency::ExitGuard guard;
        co_await release(weak, generation, recorder, human, std::move(guard));
        co_return;
    }
    // Subscriptions are made only when both start-ups succeeded and the run is still current.
    // recordingStarted() then runs any stop that came meanwhile.
    self->observeFinalResult(generation, recognition->first);
    self->observePartialResults(generation, recognition->second);
    self->recordingStarted(generation);
}

asio::awaitable<void> AdvancedTranslation::startPet(Weak weak, Generation generation) {
    std::shared_ptr<ostrev::PetRecognizer> pet;
    std::shared_ptr<ostrev::AdvancedMediaRecorder> recorder;
    {
        auto self = weak.lock();
        if (!self || !self->isCurrent(generation)) co_return;
        // microphoneOwner_ is left as it is: the pet cleanup's release() deactivates the speech
        // recognizer only when the model is gone.
        self->enter(AdvancedTranslationState::recording());
        self->subtitles_.clear();
        pet = self->pet_;
        recorder = self->recorder_;
    }

    // The phrase future comes from the pet recognizer's start. It is subscribed to only once the
    // recording also runs.
    std::optional<concurrency::Future<std::string>> phrase;
    bool started = false;
    std::exception_ptr failure;
    try {
        auto starting = pet->start();
        phrase.emplace(co_await std::move(starting));
        auto recording = startRecording(weak, generation);
        started = co_await std::move(recording);
    } catch (...) {
        failure = std::current_exception();
    }

    auto self = weak.lock();
    if (failure && self && self->isCurrent(generation)) {
        self->startFailed(TranslationMode::pet, failure);
        co_return;
    }
    if (!started || !self || !self->isCurrent(generation)) {
        self.reset();
        concurrency::ExitGuard guard;
        co_await release(weak, generation, recorder, nullptr, std::move(guard));
        co_return;
    }
    // In a pet run the phrase's arrival, not a transcript, ends the recording: observePhrase()
    // stops the run and processes the phrase.
    self->observePhrase(generation, *phrase);
    self->recordingStarted(generation);
}

asio::awaitable<bool> AdvancedTranslation::startRecording(Weak weak, Generation generation) {
    std::shared_ptr<ostrev::AdvancedMediaRecorder> recorder;
    foundation::URL url;
    {
        auto self = weak.lock();
        if (!self || !self->isCurrent(generation)) co_return false;
        // The movie goes to Documents under the recording name, and a file left there by an
        // earlier run is deleted first.
        url = foundation::FileManager::defaultManager().documentsDirectory().appending(DocumentFile::recording);
        deleteDocumentFiles({DocumentFile::recording});
        // Taken before the await, so an older run's release() leaves this recorder alone even
        // while it is starting.
        self->recorderOwner_ = generation;
        recorder = self->recorder_;
    }
    auto starting = recorder->start(url);
    co_await std::move(starting);

    auto self = weak.lock();
    if (!self) co_return false;
    Run* run = self->currentRun(generation);
    if (!run) co_return false;
    // Both times start when the recorder runs, not at the tap: the limit and the first subtitle's
    // gap count from here.
    run->recordingStartedAt = run->lastSubtitleAt = now();
    // Each tick carries the generation, so a tick of an ended run finds no current run and does
    // nothing.
    self->recordingTimer_ = concurrency::RepeatingTimer::scheduled(progressInterval, [weak, generation](auto&) {
        if (auto model = weak.lock()) model->tick(generation);
    });
    self->isRecording_ = true;
    co_return true;
}

// The callers check just before that the run is current, so run is not null. A stop that came
// during start-up runs now that the timer is set.
void AdvancedTranslation::recordingStarted(Generation generation) {
    Run* run = currentRun(generation);
    run->started = true;
    if (run->stopPending) spawnOnMain(stop(weak_from_this(), generation));
}

void AdvancedTranslation::startFailed(TranslationMode mode, std::exception_ptr failure) {
    // Maps the failure to a popup. An AppError passes through. A speech permission refusal and a
    // microphone permission error get their permission popups. Other recognizer errors and any
    // other failure give an avFoundation message naming the recognizer of the given mode.
    AppError error = AppError::configuration();
    try {
        std::rethrow_exception(failure);
    } catch (const AppError& appError) {
        error = appError;
    } catch (const ostrev::HumanRecognizerError& recognizerError) {
        if (recognizerError.value() == ostrev::HumanRecognizerError::Case::permission) {
            error = AppError::speechPermission();
        } else {
            log_.error("Error starting speech recognition: %@", recognizerError);
            error = AppError::avFoundation(foundation::localized("Speech recognition is not available"));
        }
    } catch (const media::MicrophonePermissionError&) {
        error = AppError::micPermission();
    } catch (...) {
        const auto reason = foundation::toLogArgument(std::current_exception());
        if (mode == TranslationMode::pet) {
            log_.error("Error starting pet recognition: %@", std::get<std::string>(reason.value));
            error = AppError::avFoundation(foundation::localized("Pet sound recognition is not available"));
        } else {
            log_.error("Error starting speech recognition: %@", std::get<std::string>(reason.value));
            error = AppError::avFoundation(foundation::localized("Speech recognition is not available"));
        }
    }
    // The error shows before the run ends; releaseLater() then closes the recorder and the
    // microphone under the popup.
    enter(AdvancedTranslationState::error(error));
    endRunWithError();
}

// Results.

void AdvancedTranslation::observeFinalResult(Generation generation,
                                             const ostrev::HumanRecognizer::FinalResult& future) {
    Weak weak = weak_from_this();
    auto subscription = future.publisher()
        .receiveOn(concurrency::MainActor::shared().executor())
        .sink(
            [weak, generation](const concurrency::Completion<ostrev::HumanRecognizerError>& completion) {
                auto self = weak.lock();
                // The run may have ended in the reset of a stop before any speech, whose answer
                // still counts (SilentStop); nothing counts once a newer run began.
                if (!self || self->generation_ != generation) return;
                if (completion.isFinished()) {
                    self->log_.debug("Human recognizer finished");
                } else {
                    self->finalResultFailed(generation, completion.error());
                }
            },
            [weak, generation](const std::string& text) {
                if (auto self = weak.lock()) self->finalResultReceived(generation, text);
            });
    // Kept apart from the run's other subscriptions so that endRun() can hand it to silentStop_
    // for a stop before any speech.
    run_->finalResult = std::move(subscription);
}

void AdvancedTranslation::finalResultReceived(Generation generation, const std::string& text) {
    Run* run = currentRun(generation);
    if (!run) return;
    log_.debug("Human results received: %s", text);
    // The user stopped before any speech showed: the reset under way ends the run.
    if (isSilentStop(generation)) return;
    // A final transcript stops the recognizer and the timer, then turns the text into a result.
    spawnOnMain(stopThenProcess(weak_from_this(), generation, text));
}

void AdvancedTranslation::finalResultFailed(Generation generation, const ostrev::HumanRecognizerError& error) {
    log_.error("Human recognizer error: %@", error);
    // In a silent stop a failure means nothing was recognised. It is noted here and shown only
    // once the reset has also finished.
    if (isSilentStop(generation)) {
        silentStop_->failed = true;
        answerSilentStop();
        return;
    }
    if (!isCurrent(generation)) return;
    if (isCancelled_) {
        // A cancelled run ends quietly; it never stays in recording.
        spawnOnMain(endRecording(weak_from_this(), generation, AdvancedTranslationState::idle()));
        return;
    }
    // A recognition error of a live run shows at once; endRecording() then closes the recording
    // and the microphone and ends the run, leaving the error state in place.
    enter(AdvancedTranslationState::error(AppError::recognition()));
    spawnOnMain(endRecording(weak_from_this(), generation, std::nullopt));
}

// "Nothing recognised" after a stop before any speech: the recognition popup, once the stop's
// reset is done, unless the run was stopped within its first second (cancelled), a newer run
// began, or another popup shows meanwhile.
void AdvancedTranslation::answerSilentStop() {
    SilentStop& stop = *silentStop_;
    // Both events, the failure and the finished reset, call this; only the later of them passes
    // the test, and only once.
    if (!stop.failed || !stop.resetDone || stop.answered) return;
    stop.answered = true;  // the subscription stays until the next start: this may run inside it
    // answered is set even when nothing shows, so a later call cannot raise the popup late.
    if (stop.generation != generation_ || isCancelled_ || !state_->is(Case::idle)) return;
    enter(AdvancedTranslationState::error(AppError::recognition()));
}

void AdvancedTranslation::observePartialResults(Generation generation,
                                                const ostrev::HumanRecognizer::PartialResults& publisher) {
    Weak weak = weak_from_this();
    // Partial results arrive on the main actor. Their completion is ignored, since the final
    // result reports errors.
    publisher.receiveOn(concurrency::MainActor::shared().executor())
        .sink([](const concurrency::Completion<ostrev::HumanRecognizerError>&) {},
              [weak, generation](const std::string& text) {
                  if (auto self = weak.lock()) self->partialResultReceived(generation, text);
              })
        .store(run_->subscriptions);
}

void AdvancedTranslation::partialResultReceived(Generation generation, const std::string& text) {
    Run* run = currentRun(generation);
    if (!run) return;
    // A partial transcript never hides another state (an error of the camera, say).
    if (state_->is(Case::recording)) setState(AdvancedTranslationState::recording(text));
    // Each subtitle stores the seconds since the previous one: with the recorder started at 0 s,
    // partial results at 1.5 s and 2.25 s give gaps of 1.5 and 0.75.
    const concurrency::TimePoint arrived = now();
    subtitles_.emplace_back(text, seconds(arrived - run->lastSubtitleAt));
    run->lastSubtitleAt = arrived;
}

void AdvancedTranslation::observePhrase(Generation generation, const concurrency::Future<std::string>& future) {
    Weak weak = weak_from_this();
    future.publisher()
        .receiveOn(concurrency::MainActor::shared().executor())
        .sink([weak, generation](const std::string& phrase) {
            auto self = weak.lock();
            // Only a current run takes the phrase and spawns its stop and processing.
            if (!self || !self->isCurrent(generation)) return;
            spawnOnMain(stopThenProcess(weak, generation, phrase));
        })
        .store(run_->subscriptions);
}

// The timer.

void AdvancedTranslation::tick(Generation generation) {
    Run* run = currentRun(generation);
    // The timer is checked too, because a stopped run keeps run_ until it ends.
    if (!run || !recordingTimer_) return;
    // Percent of recordingLimit since the recorder started: 6 s of a 30-second limit gives 20.
    recordingProgress_ = seconds(now() - run->recordingStartedAt) / recordingLimit * 100;
    if (recordingProgress_ < 100) return;
    // Kept, so that the stop still finds the recording running.
    recordingTimer_->invalidate();
    log_.debug("Stopping translator with timeout");
    spawnOnMain(stop(weak_from_this(), generation));
}

// Stop, cancel and reset.

void AdvancedTranslation::stopPressed() {
    // Disabled at once, even when there is no run, so repeated taps do nothing more.
    isStopButtonDisabled_ = true;
    if (!run_) return;
    const Generation generation = run_->generation;
    // Pet mode stops directly. A human run with no partial result yet becomes a silent stop: it
    // stops and resets, and the recognizer's answer later decides whether the recognition popup
    // shows.
    if (mode_ == TranslationMode::pet) {
        spawnOnMain(stop(weak_from_this(), generation));
    } else if (subtitles_.empty()) {
        silentStop_.emplace();
        silentStop_->generation = generation;
        spawnOnMain(stopThenReset(weak_from_this(), generation));
    }
    // Otherwise the final transcript, or the 30-second limit, ends the recording.
}

asio::awaitable<void> AdvancedTranslation::stop(Weak weak, Generation generation) {
    auto self = weak.lock();
    if (!self) co_return;
    Run* run = self->currentRun(generation);
    if (!run) co_return;
    // A stop sooner than shortestRecording after the tap in start() cancels the run, which then
    // ends in idle instead of producing a result.
    const bool stoppedEarly = self->startTime_ && seconds(now() - *self->startTime_) < shortestRecording;
    // No timer means either the recorder is still starting or this run has already been stopped;
    // the started flag tells the two apart.
    if (!self->recordingTimer_) {
        // Still starting: the recording stops as soon as it runs. Already stopped: nothing.
        if (!run->started) {
            run->stopPending = true;
            if (stoppedEarly) self->isCancelled_ = true;
        }
        co_return;
    }
    self->log_.debug("Stopping translator");
    self->recordingTimer_->invalidate();
    self->recordingTimer_.reset();
    if (stoppedEarly) self->isCancelled_ = true;

    if (run->mode == TranslationMode::pet) {
        auto pet = self->pet_;
        // The model is released before the await on the recognizer, so a closed screen can free it
        // meanwhile.
        self.reset();
        co_await pet->stop();
    } else {
        auto human = self->human_;
        self.reset();
        co_await human->stop();
    }
}

asio::awaitable<void> AdvancedTranslation::stopThenProcess(Weak weak, Generation generation, std::string text) {
    co_await stop(weak, generation);
    // process() checks on its own that the run is still current and recording.
    if (auto self = weak.lock()) self->process(generation, text);
}

asio::awaitable<void> AdvancedTranslation::stopThenReset(Weak weak, Generation generation) {
    co_await stop(weak, generation);
    auto self = weak.lock();
    // A newer run is not reset by this one.
    if (!self || self->generation_ != generation) co_return;
    co_await resetWork(self, generation);
    // The recognizer's answer to the stop shows now when it came during the reset; a later one
    // shows when it comes.
    if (self->isSilentStop(generation)) {
        self->silentStop_->resetDone = true;
        self->answerSilentStop();
    }
}

// then is the state to enter once the run is stopped and released; nullopt keeps the state already
// shown, such as an error.
asio::awaitable<void> AdvancedTranslation::endRecording(Weak weak, Generation generation,
                                                        std::optional<AdvancedTranslationState> then) {
    co_await stop(weak, generation);
    concurrency::ExitGuard guard;
    // A null recorder and recognizer make release() take the model's, and it closes them only
    // while this generation still owns them.
    co_await release(weak, generation, nullptr, nullptr, std::move(guard));
    auto self = weak.lock();
    if (!self || !self->isCurrent(generation)) co_return;
    if (then) self->enter(std::move(*then));
    self->endRun();
}

void AdvancedTranslation::cancel() {
    const bool starting = run_ && !run_->started;
    // Acts only while recording or while the start is still under way. The cancelled run then ends
    // in idle through process() or finalResultFailed().
    if (!state_->is(Case::recording) && !starting) return;
    log_.debug("Cancelling translation");
    isCancelled_ = true;
    if (run_) spawnOnMain(stop(weak_from_this(), run_->generation));
}

// Uses the generation at the call, so a reset awaited by the screen does nothing to a run started
// after it.
asio::awaitable<void> AdvancedTranslation::reset() { return resetWork(shared_from_this(), generation_); }

asio::awaitable<void> AdvancedTranslation::resetWork(Self self, Generation generation) {
    // A reset asked for twice (a popup's button pressed twice posts twice) must not end the run
    // that began after the first one was done: each step checks that none did.
    const auto newerRunBegan = [&] { return self->generation_ != generation; };
    if (newerRunBegan()) co_return;
    self->log_.debug("Resetting translator");
    // When the run has already ended, for example in a silent stop or an error, there is nothing
    // left to end.
    if (self->isCurrent(generation)) self->endRun();
    // A processing of the run may still be writing the result movies: it is cancelled, and
    // they are deleted below once it is over.
    self->cancelProcessing();
    // Waiting on ended keeps the result movies from being deleted while a cancelled composer is
    // still writing them.
    if (self->processing_) {
        auto ended = self->processing_->ended;
        co_await untilEnded(std::move(ended));
        if (newerRunBegan()) co_return;
    }
    auto recorder = self->recorder_;
    // The recorder itself is asked whether it still records.
    auto checking = recorder->isRecording();
    const bool recording = co_await std::move(checking);
    if (newerRunBegan()) co_return;
    // A recorder still running is stopped and the speech recognizer deactivated; a stop that
    // throws counts as stopped.
    if (recording) {
        try {
            auto stopping = recorder->stop();
            co_await std::move(stopping);
            if (!newerRunBegan()) self->isRecording_ = false;
        } catch (const std::exception&) {
            // The recording is over either way.
        }
        if (newerRunBegan()) co_return;
        auto deactivating = self->human_->deactivate();
        co_await std::move(deactivating);
        if (newerRunBegan()) co_return;
    }
    // Pausing first stops any result playback before the screen goes idle.
    self->pause();
    // Idle and the camera's return, when the user had turned it on, change in one animation.
    concurrency::withAnimation([&] {
        self->setState(AdvancedTranslationState::idle());
        if (self->shouldRestoreCamera_) self->configureCamera(true);
    });
    try {
        deleteDocumentFiles({DocumentFile::recording, DocumentFile::translationUI, DocumentFile::translationShare});
    } catch (const std::exception&) {
        // Each run deletes the files again before it writes them.
    }
}

asio::awaitable<void> AdvancedTranslation::release(Weak weak, Generation generation,
                                                   std::shared_ptr<ostrev::AdvancedMediaRecorder> recorder,
                                                   std::shared_ptr<ostrev::HumanRecognizer> human,
                                                   concurrency::ExitGuard guard) {
    (void)guard;  // held until the recording and the microphone are closed
    // With the model gone, nobody else can take them over.
    auto owns = [&](Generation AdvancedTranslation::*owner) {
        auto self = weak.lock();
        return !self || self.get()->*owner == generation;
    };
    // Callers may pass null to mean the model's current recorder or recognizer; with the model
    // gone there is then nothing to close.
    if (!recorder || !human) {
        auto self = weak.lock();
        if (!self) co_return;
        if (!recorder) recorder = self->recorder_;
        if (!human) human = self->human_;
    }
    // The recorder is stopped only if no newer run has taken it over, checked both before and
    // after the await.
    if (owns(&AdvancedTranslation::recorderOwner_)) {
        auto checking = recorder->isRecording();
        const bool recording = co_await std::move(checking);
        // A newer run may have taken the recorder over meanwhile.
        if (recording && owns(&AdvancedTranslation::recorderOwner_)) {
            try {
                auto stopping = recorder->stop();
                co_await std::move(stopping);
            } catch (const std::exception&) {
                // Stopped either way.
            }
        }
        // isRecording_ is cleared only while this generation still owns the recorder, so a newer
        // run's flag is left alone.
        if (auto self = weak.lock(); self && self->recorderOwner_ == generation) self->isRecording_ = false;
    }
    // The speech recognizer is deactivated only if this generation started it last, or if the
    // model is gone.
    if (owns(&AdvancedTranslation::microphoneOwner_)) {
        auto deactivating = human->deactivate();
        co_await std::move(deactivating);
    }
}

void AdvancedTranslation::releaseLater(Generation generation) {
    concurrency::ExitGuard guard;
    // The generation is passed in, so the coroutine closes what this run owned even though run_ is
    // already reset.
    spawnOnMain(release(weak_from_this(), generation, recorder_, human_, std::move(guard)));
}

// Processing.

void AdvancedTranslation::process(Generation generation, const std::string& text) {
    // Only a run that still records turns into a result: an error shown meanwhile stays.
    if (!isCurrent(generation) || !state_->is(Case::recording)) return;
    // A cancelled run, stopped within its first second or through cancel(), leaves no result, only
    // idle.
    if (isCancelled_) {
        // Idle, and so startable again, once the recording and the microphone are off.
        spawnOnMain(endRecording(weak_from_this(), generation, AdvancedTranslationState::idle()));
        return;
    }
    log_.debug("Processing result: %s", text);
    // An empty transcript or phrase is a recognition error, shown at once.
    if (text.empty()) {
        enter(AdvancedTranslationState::error(AppError::recognition()));
        endRunWithError();
        return;
    }
    setState(AdvancedTranslationState::processing());
    startProcessing(generation, text);
}

void AdvancedTranslation::startProcessing(Generation generation, const std::string& text) {
    // With no start time, the recording counts as 30 seconds long.
    const auto start = [this] { return startTime_.value_or(now() - std::chrono::seconds(30)); };
    const double duration = seconds(now() - start());
    // The analytics duration is measured again a moment later, so it can be slightly larger than
    // duration.
    analytics().send(Event::translationRecordingCompleted(mode_, text, seconds(now() - start()), chosenCamera_));

    // ended resolves when the processing coroutine ends; its promise travels inside the coroutine
    // frame.
    auto [ended, promise] = concurrency::Future<bool>::make();
    // An earlier processing, cancelled, may still be writing: this one deletes the result
    // movies only once that one is over.
    std::optional<concurrency::Future<bool>> previous;
    // The earlier processing's future is passed on, so this one touches the result files only once
    // that one is over.
    if (processing_) previous = processing_->ended;
    concurrency::ExitGuard guard;
    auto work = processing(weak_from_this(), generation, text, duration, std::move(promise), std::move(previous),
                           std::move(guard));
    // The task is kept so cancelProcessing() can cancel it; ended is kept so resetWork() and the
    // next processing can wait on it.
    processing_ = Processing{concurrency::spawn(concurrency::MainActor::shared().executor(), std::move(work)), ended};
}

asio::awaitable<void> AdvancedTranslation::untilEnded(concurrency::Future<bool> ended) {
    try {
        co_await ended.value();
    } catch (const std::exception&) {
        // Abandoned: the processing's frame, which held the promise, is gone.
    }
}

// Holds `ended` (its promise) and the exit guard until it is over, however it ends.
asio::awaitable<void> AdvancedTranslation::processing(Weak weak, Generation generation, std::string text,
                                                      double duration, concurrency::Promise<bool> ended,
                                                      std::optional<concurrency::Future<bool>> previous,
                                                      concurrency::ExitGuard guard) {
    (void)ended;
    (void)guard;
    std::shared_ptr<ostrev::AdvancedMediaRecorder> recorder;
    std::shared_ptr<ostrev::HumanRecognizer> human;
    TranslationMode mode;
    {
        auto self = weak.lock();
        if (!self || !self->isCurrent(generation)) co_return;
        recorder = self->recorder_;
        human = self->human_;
        // mode_ is read once here. It decides whether the speech recognizer is deactivated and
        // whether the text is added as a subtitle.
        mode = self->mode_;
    }
    try {
        // The recorded movie.
        {
            auto self = weak.lock();
            if (!self) co_return;
            self->log_.debug("Waiting for recording");
        }
        auto stopping = recorder->stop();
        // Stopping the recorder gives the file of the recorded movie.
        const foundation::URL recording = co_await std::move(stopping);
        {
            auto self = weak.lock();
            // isRecording_ is cleared whenever this generation still owns the recorder, even if
            // its run has ended.
            if (self && self->recorderOwner_ == generation) self->isRecording_ = false;
            if (!self || !self->isCurrent(generation)) co_return;
        }
        if (mode == TranslationMode::human) {
            auto deactivating = human->deactivate();
            co_await std::move(deactivating);
        }

        // Both result movies from one snapshot of the subtitles.
        std::vector<std::string> audio;
        std::optional<graphics::Image> hero;
        std::optional<graphics::Image> watermark;
        std::vector<calvane::Subtitle> subtitles;
        calvane::UISizes sizes(0, 0);
        std::shared_ptr<calvane::MovieComposer> composer;
        // Waits for an earlier processing before touching the shared result files.
        if (previous) {
            co_await untilEnded(std::move(*previous));
        }
        {
            auto self = weak.lock();
            if (!self || !self->isCurrent(generation)) co_return;
            // The camera goes off once the movie is recorded; a later reset turns it back on if
            // the user had it on.
            self->configureCamera(false);
            self->log_.debug("Received recorded movie %s", recording.absoluteString());
            audio = self->audioAssets(text);
            hero = pictureAt(self->heroImagePath());
            watermark = pictureAt(bundlePicturePath("movie_watermark"));
            // A pet run has no partial results: its phrase becomes its one subtitle, with a gap of
            // 0.
            if (mode == TranslationMode::pet) self->subtitles_.emplace_back(text, 0);
            subtitles = self->subtitles_;
            sizes = self->sizes_;
            // makeComposer_ lets a composer be supplied; otherwise a fresh MovieComposer is made.
            composer = self->makeComposer_ ? self->makeComposer_() : std::make_shared<calvane::MovieComposer>();
        }
        deleteDocumentFiles({DocumentFile::translationUI, DocumentFile::translationShare});
        // Both movies are composed concurrently from the same recording, subtitles, sizes, sounds
        // and hero. The UI movie has no watermark and the share movie has one.
        auto composing = concurrency::whenAll(
            composer->compose(recording, subtitles, sizes, audio, hero, std::nullopt, DocumentFile::translationUI),
            composer->compose(recording, subtitles, sizes, audio, hero, watermark, DocumentFile::translationShare));
        auto [ui, share] = co_await std::move(composing);

        auto self = weak.lock();
        if (!self || !self->isCurrent(generation)) co_return;
        // The result shows and sounds at once: its first picture and its sound are ready
        // before the state says so.
        const auto player = self->player_;
        const auto item = std::make_shared<media::PlayerItem>(ui);
        player->replaceCurrentItem(item);
        // self is released across the preroll so the model is not kept alive by this coroutine.
        self.reset();
        auto prerolling = player->preroll();
        co_await std::move(prerolling);
        self = weak.lock();
        if (!self || !self->isCurrent(generation)) {
            // An ended run removes its item, unless something else has replaced it meanwhile.
            if (player->currentItem() == item) player->replaceCurrentItem(nullptr);
            co_return;
        }
        self->log_.debug("Setting ready state");
        // Ready, endRun and play come in that order: the result shows, the run's subscriptions
        // end, and playback starts from zero.
        self->setState(AdvancedTranslationState::ready(AdvancedTranslationResult{ui, share, text, duration}));
        self->endRun();
        self->play();
    } catch (const std::exception& error) {
        auto self = weak.lock();
        // A failure of an ended run is dropped; a current run reports it, shows the video error
        // and ends.
        if (!self || !self->isCurrent(generation)) co_return;
        analytics().send(Event::translationRecordingFailed(self->mode_, error, duration, self->chosenCamera_));
        self->log_.error("Error while processing: %@", error);
        self->enter(AdvancedTranslationState::error(
            AppError::avFoundation(foundation::localized("Sorry, I could not make the video"))));
        self->endRun();
    }
}

std::vector<std::string> AdvancedTranslation::audioAssets(const std::string& text) const {
    // Pet movies get no extra sounds. A human transcript is split into words, and each registry
    // hit's audio asset is added in the order the search returns them.
    if (mode_ == TranslationMode::pet) return {};
    std::vector<std::string> sounds;
    for (const auto& hit : emojiRegistry_.search(wordsOf(text))) sounds.push_back(hit.asset.audio);
    return sounds;
}

std::optional<std::string> AdvancedTranslation::heroImagePath() const {
    // Picked by the mode at the call; no picture when the bundle lacks it.
    return bundlePicturePath(mode_ == TranslationMode::pet ? "movie_hero_cat" : "movie_hero_human");
}

// Playback.

void AdvancedTranslation::play() {
    log_.debug("Playing result");
    // The device volume is set to full before each play.
    common::sharedRegistry().resolve<DeviceVolume>()->setVolume(1.0f);
    isPlaying_ = true;
    waveformPlaybackMode_ = ui::LottiePlayback::looping();
    // Each play starts from the beginning.
    player_->seek(media::Time::zero());
    player_->play();
}

void AdvancedTranslation::pause() {
    // Does nothing when not playing, so a playback end or a reset after a pause changes nothing.
    if (!isPlaying_) return;
    waveformPlaybackMode_ = ui::LottiePlayback::paused();
    player_->pause();
    isPlaying_ = false;
}

// The camera.

void AdvancedTranslation::toggleCamera() {
    // The choice is remembered in shouldRestoreCamera_ so a reset turns the camera back on.
    // Turning it off also forgets the chosen camera, so the next switch starts from the mode's
    // default.
    const bool on = !isCameraOn_;
    configureCamera(on);
    shouldRestoreCamera_ = on;
    send(on ? "TranslationCameraEnabled" : "TranslationCameraDisabled");
    if (!on) chosenCamera_.reset();
}

void AdvancedTranslation::configureCamera(bool on) {
    isCameraOn_ = on;
    spawnOnMain(configureCameraWork(weak_from_this()));
}

void AdvancedTranslation::switchCamera() {
    Position position;
    // Without a choice, the first switch moves away from the mode's default: human front to back,
    // pet back to front. Later switches flip between the two.
    if (!chosenCamera_) {
        position = mode_ == TranslationMode::human ? Position::back : Position::front;
    } else {
        position = *chosenCamera_ == Position::back ? Position::front : Position::back;
    }
    chosenCamera_ = position;
    analytics().send(Event::translationCameraModeChanged(position));
    spawnOnMain(configureCameraWork(weak_from_this()));
}

// Reads the flags when it runs, so the latest of several quick taps wins.
asio::awaitable<void> AdvancedTranslation::configureCameraWork(Weak weak) {
    std::shared_ptr<CaptureSessionHandler> handler;
    Position position;
    bool cameraOn;
    {
        auto self = weak.lock();
        if (!self) co_return;
        handler = self->session_;
        // With no chosen camera, the default of mode_ at this moment applies.
        position = self->chosenCamera_.value_or(defaultCamera(self->mode_));
        cameraOn = self->isCameraOn_;
    }
    std::exception_ptr failure;
    try {
        auto configuring = handler->configure(position, cameraOn, false);
        co_await std::move(configuring);
    } catch (...) {
        failure = std::current_exception();
    }
    // Only an AppError reaches the screen; any other failure is only logged.
    if (!failure) co_return;
    auto self = weak.lock();
    if (!self) co_return;
    try {
        std::rethrow_exception(failure);
    } catch (const AppError& error) {
        // The popup ends the run under it: no final result may replace it later.
        self->enter(AdvancedTranslationState::error(error));
        self->endRunWithError();
    } catch (const std::exception& error) {
        self->log_.error("Error configuring camera: %@", error);
    }
}

}  // namespace quimbel
