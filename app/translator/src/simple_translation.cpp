/*
 * Runs the translator's record-then-answer cycle on the main actor. start ends any earlier run by
 * raising the generation, drops the last answer and, in pet mode, starts the recorder. A repeating
 * timer then advances the progress until stop, or a full 30 seconds, ends the recording. After a
 * short random pause an answer is chosen: an emoji sound from the catalogue in human mode, or a
 * phrase shown over the user's own recording in pet mode. Each coroutine holds the model weakly
 * and checks its generation after every suspension, so work of an ended run changes nothing.
 */
#include "translator/simple_translation.hpp"

#include <chrono>
#include <exception>
#include <string>
#include <utility>

#include "analytics/analytics.hpp"
#include "app/notification_names.hpp"
#include "concurrency/main_actor.hpp"
#include "concurrency/task.hpp"
#include "concurrency/transaction.hpp"
#include "foundation/bundle.hpp"
#include "foundation/file_manager.hpp"
#include "foundation/notification_center.hpp"
#include "foundation/random_source.hpp"
#include "registry/registry.hpp"
#include "translator/document_files.hpp"
#include "translator/translator_resources.hpp"

namespace quimbel {

namespace {

using ostrev::SimpleMediaRecorderError;

// Observes a notification from any sender until the returned subscription ends. Without an
// executor the handler runs on the posting thread.
concurrency::Cancellable observe(const char* name, std::function<void()> handler,
                                 std::optional<asio::any_io_executor> executor = std::nullopt) {
    auto& center = foundation::NotificationCenter::defaultCenter();
    auto call = [handler = std::move(handler)](const foundation::Notification&) { handler(); };
    const auto token = executor ? center.addObserver(name, nullptr, *executor, std::move(call))
                                : center.addObserver(name, nullptr, std::move(call));
    // Ending the subscription removes the observer from the default center.
    return concurrency::Cancellable([token] { foundation::NotificationCenter::defaultCenter().removeObserver(token); });
}

// The coroutine owns the recorder, so the recorder lives until the cancel finishes.
asio::awaitable<void> cancelling(std::shared_ptr<ostrev::SimpleMediaRecorder> recorder) {
    co_await recorder->cancelSimpleRecorder();
}

}  // namespace

// Subscriptions need weak_from_this, which works only once the model is owned by a shared_ptr, so
// they are made here and not in the constructor.
std::shared_ptr<SimpleTranslation> SimpleTranslation::make() {
    auto model = std::make_shared<SimpleTranslation>(MakeKey());
    model->subscribe();
    return model;
}

SimpleTranslation::SimpleTranslation(MakeKey)
    : recorder_(ostrev::SimpleMediaRecorder::make()),
      emojiRegistry_(loadEmojiRegistry()),
      vocabulary_(loadVocabulary()) {}

// Only a pet-mode recording uses the recorder, so only that one is cancelled.
SimpleTranslation::~SimpleTranslation() {
    if (recordingTimer_) recordingTimer_->invalidate();
    if (recording_ && recordingMode_ == TranslationMode::pet) cancelRecorder(recorder_);
}

// The subscriptions hold the model weakly: they end with it.
void SimpleTranslation::subscribe() {
    std::weak_ptr<SimpleTranslation> weak = weak_from_this();
    auto reset = [weak] {
        if (auto model = weak.lock()) model->reset();
    };
    cancellables_.insert(observe(NotificationName::permissionWarningClosed, reset));
    cancellables_.insert(observe(NotificationName::translatorErrorClosed, reset));
    // The end of playback comes from the player's thread: the model pauses on the main actor.
    auto pause = [weak] {
        if (auto model = weak.lock()) model->pause();
    };
    cancellables_.insert(observe(media::PlayerItem::didPlayToEndTimeNotification, pause,
                                 concurrency::MainActor::shared().executor()));
}

void SimpleTranslation::send(const Event& event) const {
    common::sharedRegistry().resolve<common::Analytics>()->send(event);
}

// The waveform loops while recording and is paused in every other state, changed in the same
// animation as the state.
void SimpleTranslation::setState(SimpleTranslationState state) {
    concurrency::withAnimation([&] {
        const bool recording = state.is(SimpleTranslationState::Case::recording);
        state_ = std::move(state);
        waveformPlaybackMode_ = recording ? loopedPlayback() : pausedPlayback();
    });
}

void SimpleTranslation::setMode(TranslationMode mode) {
    mode_ = mode;
    send(Event::translationModeChanged(mode));
}

// Every path that ends a run comes through here. Raising the generation makes each pending
// coroutine and delayed call of the older run give up at its next isCurrent check.
SimpleTranslation::Generation SimpleTranslation::endRun() {
    if (recordingTimer_) recordingTimer_->invalidate();
    recordingTimer_.reset();
    if (recording_ && recordingMode_ == TranslationMode::pet) cancelRecorder(recorder_);
    recording_ = false;
    return ++generation_;
}

void SimpleTranslation::cancelRecorder(std::shared_ptr<ostrev::SimpleMediaRecorder> recorder) {
    // The recorder's call keeps it alive until the recording is cancelled.
    concurrency::spawn(concurrency::MainActor::shared().executor(), cancelling(std::move(recorder)));
}

// Start, recording, stop.

void SimpleTranslation::start() {
    log_.debug("Starting translator in %s mode", std::string(description(mode_.get())).c_str());
    // The run is ended before the new one is spawned, and the recording's destination is computed
    // now.
    const Generation run = endRun();
    concurrency::spawn(concurrency::MainActor::shared().executor(),
                       startRun(weak_from_this(), run, mode_.get(), recorder_,
                                foundation::FileManager::defaultManager().documentsDirectory().appending(
                                    DocumentFile::recording)));
}

asio::awaitable<void> SimpleTranslation::startRun(std::weak_ptr<SimpleTranslation> weak, Generation run,
                                                  TranslationMode mode,
                                                  std::shared_ptr<ostrev::SimpleMediaRecorder> recorder,
                                                  foundation::URL url) {
    {
        auto self = weak.lock();
        // Gives up when the model is gone or another start or reset came first.
        if (!self || !self->isCurrent(run)) co_return;
        self->player_.reset();  // the previous answer goes
    }
    try {
        deleteDocumentFiles({DocumentFile::recording});
    } catch (const std::exception&) {
        // The recorder then finds a file in its way and fails the recording; the start goes on.
    }

    std::optional<RecordingFuture> future;
    std::optional<AppError> failure;
    // Human mode records nothing: it goes straight to the recording state with no future.
    if (mode == TranslationMode::pet) {
        try {
            auto starting = recorder->startSimpleRecorder(url);
            future = co_await std::move(starting);
        } catch (const SimpleMediaRecorderError& error) {
            // Only configuration and microphone-permission failures become an error state. Any
            // other recorder error or exception returns quietly, leaving the state untouched.
            if (error.value() == SimpleMediaRecorderError::Case::configuration) failure = AppError::configuration();
            if (error.value() == SimpleMediaRecorderError::Case::micPermission) failure = AppError::micPermission();
            if (!failure) co_return;  // any other error leaves the state as it is
        } catch (const std::exception&) {
            co_return;
        }
    }

    auto self = weak.lock();
    if (!self || !self->isCurrent(run)) {
        // The run ended while the recorder started: its recording has no one to answer.
        if (future) cancelRecorder(recorder);
        co_return;
    }
    if (failure) {
        self->setState(SimpleTranslationState::error(*failure));
        co_return;
    }
    // answerPet later awaits this future for the recording's file.
    if (future) self->recordingFuture_ = std::move(future);
    self->send(Event::translationRecordingStarted(mode, std::nullopt));
    // The start time feeds both tick's progress and stopRun's comparison with
    // minimumRecordingTime.
    self->startTime_ = concurrency::Clock::shared().now();
    self->recording_ = true;
    self->recordingMode_ = mode;
    std::weak_ptr<SimpleTranslation> ticking = weak;
    // The timer holds the model weakly too, so ticks after the model is gone do nothing.
    self->recordingTimer_ = concurrency::RepeatingTimer::scheduled(progressInterval, [ticking](auto&) {
        if (auto model = ticking.lock()) model->tick();
    });
    self->setState(SimpleTranslationState::recording());
}

void SimpleTranslation::tick() {
    const auto now = concurrency::Clock::shared().now();
    // Progress runs from 0 to 100 over 30 seconds: 15 seconds in gives 50. Without a start time it
    // is 100 at once, which stops the run.
    const auto start = startTime_.value_or(now - std::chrono::seconds(30));
    recordingProgress_ = std::chrono::duration<double>(now - start).count() / 30 * 100;
    if (recordingProgress_.get() >= 100) {
        if (recordingTimer_) recordingTimer_->invalidate();
        recordingTimer_.reset();
        // stop only queues stopRun, so the recording ends on a later turn of the main actor.
        stop();
    }
}

void SimpleTranslation::stop() {
    log_.debug("Stopping translator");
    // Passes the current generation, so a start or reset that runs before stopRun makes this stop
    // do nothing.
    concurrency::spawn(concurrency::MainActor::shared().executor(), stopRun(weak_from_this(), generation_));
}

asio::awaitable<void> SimpleTranslation::stopRun(std::weak_ptr<SimpleTranslation> weak, Generation run) {
    std::shared_ptr<ostrev::SimpleMediaRecorder> recorder;
    bool abandoned = false;
    {
        auto self = weak.lock();
        // Only the first stop of a recording run acts; a second one in the same turn, or one
        // after the run ended, would stop a recorder that runs no more.
        if (!self || !self->isCurrent(run) || !self->recording_) co_return;
        self->recording_ = false;
        if (self->recordingTimer_) self->recordingTimer_->invalidate();
        self->recordingTimer_.reset();
        if (self->recordingMode_ == TranslationMode::pet) recorder = self->recorder_;
        // A recording shorter than minimumRecordingTime is abandoned: the recorder is cancelled
        // instead of stopped, and the state returns to idle with no answer.
        abandoned = self->startTime_ && concurrency::Clock::shared().now() - *self->startTime_ < minimumRecordingTime;
    }

    // Recorder errors are dropped here; answerPet meets them through the future and fails with the
    // recognition error.
    if (recorder) {
        try {
            if (abandoned) {
                co_await recorder->cancelSimpleRecorder();
            } else {
                co_await recorder->stopSimpleRecorder();
            }
        } catch (const std::exception&) {
            // The recording's future tells the answer how the recording ended.
        }
    }

    auto self = weak.lock();
    if (!self || !self->isCurrent(run)) co_return;
    if (abandoned) {
        self->setState(SimpleTranslationState::idle());
        co_return;
    }
    self->enterProcessing(run);
}

// Processing and the answer.

void SimpleTranslation::enterProcessing(Generation run) {
    setState(SimpleTranslationState::processing());
    log_.debug("Processing results");
    // Processing lasts one second plus a random draw from RandomSource's uniform(2).
    const auto pause = std::chrono::seconds(1 + foundation::RandomSource::shared().uniform(2));
    std::weak_ptr<SimpleTranslation> weak = weak_from_this();
    concurrency::MainActor::shared().postAfter(pause, [weak, run] {
        auto self = weak.lock();
        if (!self || !self->isCurrent(run)) return;
        // The mode is read when the pause ends, not when recording began, so flipping the switch
        // during processing changes which kind of answer comes.
        if (self->mode_.get() == TranslationMode::human) {
            self->answerHuman();
        } else {
            concurrency::spawn(concurrency::MainActor::shared().executor(), answerPet(weak, run));
        }
    });
}

void SimpleTranslation::fail(const AppError& error) { setState(SimpleTranslationState::error(error)); }

void SimpleTranslation::answerHuman() {
    // Only catalogue entries marked for the translator may answer; none at all ends in the
    // recognition error.
    std::vector<const Emoji*> candidates;
    for (const auto& entry : emojiRegistry_.assets) {
        if (entry.translator) candidates.push_back(&entry);
    }
    if (candidates.empty()) {
        log_.error("No catalogue entry may answer in the translator");
        fail(AppError::recognition());
        return;
    }
    // The entry is copied, so the ready state does not point into the registry.
    const Emoji entry = *candidates[foundation::RandomSource::shared().uniform(candidates.size() - 1)];
    const auto url = foundation::Bundle::main().url(entry.audio);
    if (!url) {
        log_.error("No sound \"%s\" in the bundle", entry.audio.c_str());
        fail(AppError::recognition());
        return;
    }
    // The player is set before the ready state, so play can find it.
    player_ = std::make_shared<media::Player>(*url);
    log_.debug("Translation result: %s", entry.name.c_str());
    setState(SimpleTranslationState::ready(SimpleTranslationResult::emoji(entry)));
}

asio::awaitable<void> SimpleTranslation::answerPet(std::weak_ptr<SimpleTranslation> weak, Generation run) {
    std::optional<RecordingFuture> future;
    std::string phrase;
    {
        auto self = weak.lock();
        if (!self || !self->isCurrent(run)) co_return;
        // An empty vocabulary and a run without a recording future both end in the recognition
        // error.
        const auto index = ostrev::choosePhraseIndex(self->vocabulary_, foundation::RandomSource::shared());
        if (!index) {
            self->log_.error("The vocabulary is empty");
            self->fail(AppError::recognition());
            co_return;
        }
        phrase = self->vocabulary_[*index].text;
        self->log_.debug("Translation result: \"%s\"", phrase.c_str());
        if (!self->recordingFuture_) {
            self->fail(AppError::recognition());
            co_return;
        }
        // The future is copied out so it can be awaited without holding the model.
        future = self->recordingFuture_;
    }

    std::optional<foundation::URL> recording;
    try {
        auto finished = future->value();
        recording = co_await std::move(finished);
    } catch (const std::exception&) {
        // Cancelled, failed or abandoned: there is nothing to play back.
    }

    auto self = weak.lock();
    if (!self || !self->isCurrent(run)) co_return;
    // A cancelled, failed or abandoned recording gives no URL and ends in the recognition error.
    if (!recording) {
        self->fail(AppError::recognition());
        co_return;
    }
    // The pet answer plays back the user's own recording, shown with the chosen phrase.
    self->player_ = std::make_shared<media::Player>(*recording);
    self->setState(SimpleTranslationState::ready(SimpleTranslationResult::text(phrase, *recording)));
}

// Playback.

void SimpleTranslation::play() {
    // The press is reported even when there is nothing to play.
    send(Event::translationPlayPressed(mode_.get(), "", 0, std::nullopt));
    if (!state_->is(SimpleTranslationState::Case::ready)) return;
    const auto item = player_ ? player_->currentItem() : nullptr;
    if (!item || item->status() != media::PlayerItem::Status::readyToPlay) {
        // Nothing will play, and no end of playback will come to clear isPlaying.
        log_.error("The answer cannot be played");
        waveformPlaybackMode_ = pausedPlayback();
        isPlaying_ = false;
        return;
    }
    isPlaying_ = true;
    waveformPlaybackMode_ = loopedPlayback();
    // Each play starts from the beginning.
    player_->seek(media::Time::zero());
    player_->play();
}

// Also runs at the end of playback through the subscription, so every natural end is reported as a
// pause press.
void SimpleTranslation::pause() {
    send(Event::translationPausePressed(mode_.get(), "", 0, std::nullopt));
    waveformPlaybackMode_ = pausedPlayback();
    if (player_) player_->pause();
    isPlaying_ = false;
}

// Runs when a warning or error popup closes. It stops playback, ends the run so pending work gives
// up, and drops every trace of the last answer before going idle.
void SimpleTranslation::reset() {
    pause();
    endRun();
    startTime_.reset();
    recordingFuture_.reset();
    player_.reset();
    setState(SimpleTranslationState::idle());
}

}  // namespace quimbel
