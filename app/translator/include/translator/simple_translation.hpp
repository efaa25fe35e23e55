#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <asio/awaitable.hpp>

#include "concurrency/cancellable.hpp"
#include "concurrency/clock.hpp"
#include "concurrency/observable.hpp"
#include "concurrency/timer.hpp"
#include "emoji/emoji_registry.hpp"
#include "events/event.hpp"
#include "events/translation_mode.hpp"
#include "foundation/logger.hpp"
#include "media/player.hpp"
#include "ostrev/phrase.hpp"
#include "ostrev/simple_media_recorder.hpp"
#include "translator/simple_translation_state.hpp"
#include "ui/lottie_view.hpp"

namespace quimbel {

// The basic translation workflow, the model of the basic translation screen. In pet mode it
// records the cat (sound only, at most 30 seconds) and answers with a phrase drawn from the
// weighted vocabulary, played over the cat's own recording; in human mode it records nothing,
// lets the progress run, and answers with the sound of a catalogue entry that may answer in the
// translator, chosen at random. The answer follows a pause of 1, 2 or 3 whole seconds after the
// stop; a stop less than a second after the start abandons the run.
//
// Each run (a start) has a generation: every step after a wait (the recorder's start and stop,
// the pause, the recording's file) checks that its run is still the current one, so a reset, a
// new start or the model's end drops what is left of a run: no late answer, no late state. A run
// that cannot answer (no catalogue entry for the translator, its sound missing, no phrase, no
// recording) ends in error(recognition), whose popup resets the model.
//
// Made with make() and used on the main actor only. The screen that makes it owns it; its
// subscriptions, timer, recorder and player end with it.
class SimpleTranslation final : public concurrency::ObservableObject,
                                public std::enable_shared_from_this<SimpleTranslation> {
    struct MakeKey {
        explicit MakeKey() = default;
    };

public:
    using RecordingFuture = ostrev::SimpleMediaRecorder::RecordingFuture;

    // Loads the catalogue and the vocabulary from the main bundle (empty when unreadable), makes
    // the recorder and subscribes to "permissionWarningClosed" and "translatorErrorClosed" (each
    // resets the model) and to the end of any player item's playback (pauses the model).
    static std::shared_ptr<SimpleTranslation> make();
    // For make() only.
    explicit SimpleTranslation(MakeKey);
    // Cancels a recording still running; a pending answer is dropped.
    ~SimpleTranslation() override;

    // The recording limit, in seconds.
    static constexpr double maxRecordingTime = 30.0;
    // A stop sooner than this after the start abandons the run.
    static constexpr concurrency::Duration minimumRecordingTime = std::chrono::seconds(1);
    // How often the progress moves while recording.
    static constexpr concurrency::Duration progressInterval = std::chrono::milliseconds(200);
    // The waveform while recording or playing, and at rest.
    static ui::LottiePlayback loopedPlayback() { return ui::LottiePlayback::looping(); }
    static ui::LottiePlayback pausedPlayback() { return ui::LottiePlayback::paused(0); }

    const concurrency::Published<SimpleTranslationState>& state() const { return state_; }
    // The direction; every write (also of the same value) reports "TranslationModeChanged".
    const concurrency::Published<TranslationMode>& mode() const { return mode_; }
    void setMode(TranslationMode mode);
    // Percent of the 30 seconds since the start, updated every 0.2 seconds while recording; it
    // keeps its last value after the run (a new start shows it until its first tick).
    const concurrency::Published<double>& recordingProgress() const { return recordingProgress_; }
    const concurrency::Published<bool>& isPlaying() const { return isPlaying_; }
    const concurrency::Published<ui::LottiePlayback>& waveformPlaybackMode() const { return waveformPlaybackMode_; }

    // For inspection: the answer's player, none before an answer and after a reset.
    const std::shared_ptr<media::Player>& player() const { return player_; }
    const std::shared_ptr<ostrev::SimpleMediaRecorder>& recorder() const { return recorder_; }
    const EmojiRegistry& emojiRegistry() const { return emojiRegistry_; }
    const std::vector<ostrev::Phrase>& vocabulary() const { return vocabulary_; }

    // Starts a run in the current mode (a task on the main actor): deletes the old
    // "recording.mov" in Documents, in pet mode starts the recorder there, reports
    // "TranslationRecordingStarted" and enters recording with the progress timer. A recorder that
    // cannot start gives error(configuration) or error(micPermission); nothing is reported then.
    void start();
    // Ends the recording of the current run (a task on the main actor): sooner than a second
    // after the start the run is abandoned (the recorder cancelled, back to idle); later the
    // recorder finishes its file and the model enters processing, then answers after the pause.
    // A stop of a run that is no longer recording (a second stop in the same turn, or after a
    // reset) does nothing.
    void stop();
    // Reports "TranslationPlayPressed"; in ready, plays the answer from its beginning and sets
    // isPlaying, or leaves isPlaying false when the answer cannot be played.
    void play();
    // Reports "TranslationPausePressed", pauses the answer and clears isPlaying.
    void pause();
    // Pauses (so it reports "TranslationPausePressed"), ends the current run (its recording is
    // cancelled, its pending answer dropped), drops the answer and returns to idle. Keeps the
    // mode, the progress, the catalogue and the vocabulary.
    void reset();

private:
    using Generation = std::uint64_t;

    void subscribe();
    // Writes the state inside the default animation, and the waveform that goes with it.
    void setState(SimpleTranslationState state);
    void send(const Event& event) const;
    // Starts a new generation: the current run's timer stops and a recording it left running is
    // cancelled.
    Generation endRun();
    bool isCurrent(Generation run) const { return generation_ == run; }
    void tick();
    void enterProcessing(Generation run);
    void answerHuman();
    void fail(const AppError& error);

    static asio::awaitable<void> startRun(std::weak_ptr<SimpleTranslation> weak, Generation run, TranslationMode mode,
                                          std::shared_ptr<ostrev::SimpleMediaRecorder> recorder, foundation::URL url);
    static asio::awaitable<void> stopRun(std::weak_ptr<SimpleTranslation> weak, Generation run);
    static asio::awaitable<void> answerPet(std::weak_ptr<SimpleTranslation> weak, Generation run);
    static void cancelRecorder(std::shared_ptr<ostrev::SimpleMediaRecorder> recorder);

    const foundation::Logger log_{"Quimbel", "SimpleTranslation"};
    concurrency::Published<SimpleTranslationState> state_{*this, SimpleTranslationState::idle()};
    concurrency::Published<TranslationMode> mode_{*this, TranslationMode::human};
    concurrency::Published<double> recordingProgress_{*this, 0.0};
    concurrency::Published<bool> isPlaying_{*this, false};
    concurrency::Published<ui::LottiePlayback> waveformPlaybackMode_{*this, pausedPlayback()};
    std::shared_ptr<media::Player> player_;
    std::shared_ptr<concurrency::RepeatingTimer> recordingTimer_;
    std::optional<RecordingFuture> recordingFuture_;
    concurrency::CancellableSet cancellables_;
    const std::shared_ptr<ostrev::SimpleMediaRecorder> recorder_;
    EmojiRegistry emojiRegistry_;
    std::vector<ostrev::Phrase> vocabulary_;
    std::optional<concurrency::TimePoint> startTime_;

    // The current run. `recording_` is true from a successful start until its stop or its end;
    // `recordingMode_` is the mode the run started in (the recorder runs only in pet mode).
    Generation generation_ = 0;
    bool recording_ = false;
    TranslationMode recordingMode_ = TranslationMode::human;
};

}  // namespace quimbel
