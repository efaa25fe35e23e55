#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <asio/awaitable.hpp>

#include "calvane/subtitle.hpp"
#include "calvane/ui_sizes.hpp"
#include "concurrency/cancellable.hpp"
#include "concurrency/clock.hpp"
#include "concurrency/exit_guard.hpp"
#include "concurrency/future.hpp"
#include "concurrency/observable.hpp"
#include "concurrency/task.hpp"
#include "concurrency/timer.hpp"
#include "emoji/emoji_registry.hpp"
#include "events/translation_mode.hpp"
#include "foundation/logger.hpp"
#include "media/capture_device.hpp"
#include "media/capture_session.hpp"
#include "media/player.hpp"
#include "ostrev/advanced_media_recorder.hpp"
#include "ostrev/human_recognizer.hpp"
#include "ostrev/pet_recognizer.hpp"
#include "translator/advanced_translation_state.hpp"
#include "translator/capture_session_handler.hpp"
#include "ui/lottie_view.hpp"

namespace calvane {
class MovieComposer;
}  // namespace calvane

namespace quimbel {

// The model of the advanced translation workflow, behind the advanced translation screen.
//
// One translation: start() records the user (human mode: the speech recognizer listens and its
// partial transcripts become the subtitles) or the cat (pet mode: a phrase is drawn when the
// recording stops) on the workflow's capture session; the stop button, the recognizer's final
// transcript or the 30-second limit ends the recording; the model then composes two result
// movies at once, "translation-ui.mov" for the app and "translation-share.mov" with the
// watermark for sharing, enters `ready` with both URLs and plays the first one. The states:
//   idle → recording (→ recording with each partial transcript) → processing → ready
// with `error` for any failure (shown as a popup) and back to `idle` for a recording shorter
// than one second, a cancelled one, a stop without speech and every reset.
//
// For the screen (all on the main actor):
// - draw from the published fields below; their publishers announce each change through
//   objectWillChange(), and state changes that animate are made inside the default animation;
// - the result's URLs are in state().get().result() while the state is `ready`: `ui` for the
//   player (already loaded into player() and playing), `share` for the share sheet;
// - call the actions: startCaptureSession() when shown, cancel(), pause() and
//   stopCaptureSession() when it goes away; start(), stopPressed(), play(), pause(),
//   toggleCamera(), switchCamera() from its buttons; spawn a main-actor task that awaits
//   reset() for the back button; write the direction with setMode() and the measured widths
//   with setSizes(); post "permissionWarningClosed" or "translatorErrorClosed" when a popup
//   closes (the model resets itself on them).
//
// Each run of a translation has a generation of its own, taken by start(): everything that
// arrives for a run (the recognizers' results, the timer's ticks, the end of an await) is
// dropped once a newer run began or the run ended (reset, cancellation, failure, an error
// popup), and what the run opened (the recording, the recognizer's microphone, the making of
// the result movies) is closed by whichever step finds it ended. A stop or cancel that comes
// while the start is still under way ends the recording as soon as it has started. One answer
// outlives its run: the speech recognizer's failure after a stop before any speech shows the
// recognition popup once that stop's reset is done, unless the run was stopped within its
// first second or a newer run began. A reset acts on the run it was asked for and on no newer
// one.
//
// Made with make() and owned by its screen. Tasks and subscriptions hold it weakly: when the
// screen lets it go, a recording under way is finished and a processing is cancelled, its
// half-made movies removed; until that is done an ExitGuard is held, so a clean quit leaves no
// partial file in Documents. Logs as "Quimbel"/"Translation".
class AdvancedTranslation final : public concurrency::ObservableObject,
                                  public std::enable_shared_from_this<AdvancedTranslation> {
    struct Key {
        explicit Key() = default;
    };

public:
    // Every recording stops at this length, in seconds.
    static constexpr double recordingLimit = 30;
    // How often recordingProgress() is brought up to date while recording.
    static constexpr concurrency::Duration progressInterval = std::chrono::milliseconds(200);
    // A recording stopped sooner than this after start() is abandoned, in seconds.
    static constexpr double shortestRecording = 1.0;

    // A new model: idle in human mode, the camera off, a capture session without inputs that
    // does not run yet, the catalogue and the vocabulary loaded from the main bundle.
    static std::shared_ptr<AdvancedTranslation> make();
    explicit AdvancedTranslation(Key);
    ~AdvancedTranslation() override;

    // Published, for the screen.
    const concurrency::Published<AdvancedTranslationState>& state() const { return state_; }
    const concurrency::Published<TranslationMode>& mode() const { return mode_; }
    const concurrency::Published<bool>& isStartButtonDisabled() const { return isStartButtonDisabled_; }
    const concurrency::Published<bool>& isStopButtonDisabled() const { return isStopButtonDisabled_; }
    // Whether the movie recorder records.
    const concurrency::Published<bool>& isRecording() const { return isRecording_; }
    // Per cent of the 30-second limit, from the moment the recording started; may end a little
    // above 100.
    const concurrency::Published<double>& recordingProgress() const { return recordingProgress_; }
    // Looping while recording or playing the result, paused otherwise.
    const concurrency::Published<ui::LottiePlayback>& waveformPlaybackMode() const { return waveformPlaybackMode_; }
    const concurrency::Published<bool>& isPlaying() const { return isPlaying_; }
    // Whether the user wants the camera.
    const concurrency::Published<bool>& isCameraOn() const { return isCameraOn_; }
    // Whether a reset turns the camera on again (the user had turned it on).
    const concurrency::Published<bool>& shouldRestoreCamera() const { return shouldRestoreCamera_; }

    // Plain fields.
    // The workflow's one capture session, for the live camera view.
    const std::shared_ptr<media::CaptureSession>& captureSession() const { return captureSession_; }
    // Plays the result movie "translation-ui.mov", for the player view.
    const std::shared_ptr<media::Player>& player() const { return player_; }
    // The avatar's and the frame's widths on screen; the result movies are laid out with them.
    const calvane::UISizes& sizes() const { return sizes_; }
    void setSizes(calvane::UISizes sizes) { sizes_ = sizes; }
    // The camera the user switched to; none: the mode's own (front for human, back for pet).
    std::optional<media::CaptureDevicePosition> chosenCamera() const { return chosenCamera_; }
    // When the current translation started (start()), on the shared clock.
    std::optional<concurrency::TimePoint> startTime() const { return startTime_; }
    // Whether the current translation is to end without a result.
    bool isCancelled() const { return isCancelled_; }
    // The subtitles of the current translation in arrival order: the partial transcripts, each
    // with its offset in seconds after the previous one (the first after the recording began).
    const std::vector<calvane::Subtitle>& subtitles() const { return subtitles_; }

    // The direction; every assignment, also of the same value, sends "TranslationModeChanged".
    void setMode(TranslationMode mode);

    // Start and stop the capture session, in a task of their own (the screen's appearance).
    void startCaptureSession();
    void stopCaptureSession();

    // The microphone button: disables it, enables the stop button, sends
    // "TranslationRecordingStarted", activates the audio session and starts the recording of
    // the current mode in a task.
    void start();
    // The stop button: disables it. Pet mode stops the recording; human mode stops it only
    // before any speech was heard (the model then resets to idle), and otherwise waits for the
    // final transcript or the 30-second limit.
    void stopPressed();
    // The screen went away: a recording (or a start) under way ends without a result.
    void cancel();
    // Back to idle: ends the run, stops the recorder and the recognizer's microphone when it
    // records, pauses playback, turns a camera the user wanted back on, and deletes the three
    // Documents files (a failure there is ignored). Keeps the model alive until it returns.
    asio::awaitable<void> reset();

    // Plays the result movie from its beginning at full volume.
    void play();
    // Pauses it; nothing when it does not play.
    void pause();

    // The camera button: turns the camera on with the mode's camera, or off (forgetting a
    // switched camera); sends "TranslationCameraEnabled" or "TranslationCameraDisabled".
    void toggleCamera();
    // Turns the camera on or off without touching the user's choice; a camera that cannot be
    // used (no permission, none found) enters the error state.
    void configureCamera(bool on);
    // The camera switch: the other camera from now on, sending "TranslationCameraModeChanged".
    void switchCamera();

    // The media objects, for the workflow's tests.
    const std::shared_ptr<ostrev::AdvancedMediaRecorder>& recorder() const { return recorder_; }
    const std::shared_ptr<CaptureSessionHandler>& sessionHandler() const { return session_; }
    // Makes the composer of each result (a new MovieComposer unless set), for the workflow's
    // tests, which hold a composition at a gate.
    using MakeComposer = std::function<std::shared_ptr<calvane::MovieComposer>()>;
    void setMakeComposer(MakeComposer makeComposer) { makeComposer_ = std::move(makeComposer); }

private:
    struct Run;
    using Self = std::shared_ptr<AdvancedTranslation>;
    using Weak = std::weak_ptr<AdvancedTranslation>;
    using Generation = std::uint64_t;

    // The speech recognizer's answer to a stop before any speech, which outlives its run: a
    // failure shows once the stop's reset is done.
    struct SilentStop {
        Generation generation = 0;
        // The subscription to the final result, taken over from the run when it ends.
        concurrency::Cancellable answer;
        bool failed = false;
        bool resetDone = false;
        bool answered = false;
    };
    // The making of the latest result's movies: cancelled when its run ends; `ended` settles
    // (its promise is abandoned) once the task is over and can no longer write a file.
    struct Processing {
        concurrency::Task task;
        concurrency::Future<bool> ended;
    };

    void observeNotifications();
    void observePlaybackEnd();
    // Sets the state; the buttons and the waveform follow it.
    void setState(AdvancedTranslationState state);
    // The same inside the default animation.
    void enter(AdvancedTranslationState state);

    // Runs.
    bool isCurrent(Generation generation) const;
    Run* currentRun(Generation generation);
    // Ends the current run: its subscriptions and timer end, later reports of it are dropped.
    void endRun();
    // The same for a run that an error popup ends: its processing is cancelled, its recorder
    // and microphone are closed.
    void endRunWithError();
    // Cancels the processing under way, if any: its run has ended (a reset, a new run, an error
    // popup, the model's end).
    void cancelProcessing();
    static void spawnOnMain(asio::awaitable<void> work);

    // Start and recognition.
    static asio::awaitable<void> startRun(Weak weak, Generation generation);
    static asio::awaitable<void> startHuman(Weak weak, Generation generation);
    static asio::awaitable<void> startPet(Weak weak, Generation generation);
    // Starts the movie recorder and the progress timer; false when the run ended meanwhile.
    static asio::awaitable<bool> startRecording(Weak weak, Generation generation);
    // The end of a start: a stop asked for meanwhile runs now.
    void recordingStarted(Generation generation);
    void startFailed(TranslationMode mode, std::exception_ptr failure);
    void observeFinalResult(Generation generation, const ostrev::HumanRecognizer::FinalResult& future);
    void observePartialResults(Generation generation, const ostrev::HumanRecognizer::PartialResults& publisher);
    void observePhrase(Generation generation, const concurrency::Future<std::string>& future);
    void finalResultReceived(Generation generation, const std::string& text);
    void finalResultFailed(Generation generation, const ostrev::HumanRecognizerError& error);
    void answerSilentStop();
    // Whether the run of `generation` was stopped before any speech showed: it ends in a reset,
    // and only the recognizer's failure answers that stop.
    bool isSilentStop(Generation generation) const { return silentStop_ && silentStop_->generation == generation; }
    void partialResultReceived(Generation generation, const std::string& text);
    void tick(Generation generation);

    // Stop.
    static asio::awaitable<void> stop(Weak weak, Generation generation);
    static asio::awaitable<void> stopThenProcess(Weak weak, Generation generation, std::string text);
    static asio::awaitable<void> stopThenReset(Weak weak, Generation generation);
    // Stops and releases a run that ends without a result, then enters `then`.
    static asio::awaitable<void> endRecording(Weak weak, Generation generation,
                                              std::optional<AdvancedTranslationState> then);
    // Resets the run of `generation`; stops acting as soon as a newer run begins.
    static asio::awaitable<void> resetWork(Self self, Generation generation);
    // Stops the recorder and the recognizer's microphone for a run that ends without a
    // result, unless a newer run has taken them over.
    static asio::awaitable<void> release(Weak weak, Generation generation,
                                         std::shared_ptr<ostrev::AdvancedMediaRecorder> recorder,
                                         std::shared_ptr<ostrev::HumanRecognizer> human, concurrency::ExitGuard guard);
    void releaseLater(Generation generation);

    // Processing.
    void process(Generation generation, const std::string& text);
    void startProcessing(Generation generation, const std::string& text);
    static asio::awaitable<void> processing(Weak weak, Generation generation, std::string text, double duration,
                                            concurrency::Promise<bool> ended,
                                            std::optional<concurrency::Future<bool>> previous,
                                            concurrency::ExitGuard guard);
    // Returns once the processing that `ended` belongs to is over.
    static asio::awaitable<void> untilEnded(concurrency::Future<bool> ended);
    std::vector<std::string> audioAssets(const std::string& text) const;
    std::optional<std::string> heroImagePath() const;

    // Camera.
    static asio::awaitable<void> configureCameraWork(Weak weak);
    void startCameraTask();

    // Analytics.
    void send(const std::string& name) const;

    const foundation::Logger log_{"Quimbel", "Translation"};
    const std::shared_ptr<media::CaptureSession> captureSession_;
    concurrency::CancellableSet cancellables_;
    const std::shared_ptr<CaptureSessionHandler> session_;
    const std::shared_ptr<ostrev::HumanRecognizer> human_;
    const std::shared_ptr<ostrev::PetRecognizer> pet_;
    const std::shared_ptr<ostrev::AdvancedMediaRecorder> recorder_;
    const EmojiRegistry emojiRegistry_;

    concurrency::Published<AdvancedTranslationState> state_{*this, AdvancedTranslationState::idle()};
    concurrency::Published<TranslationMode> mode_{*this, TranslationMode::human};
    concurrency::Published<bool> isStartButtonDisabled_{*this, false};
    concurrency::Published<bool> isStopButtonDisabled_{*this, false};
    std::optional<concurrency::TimePoint> startTime_;
    bool isCancelled_ = false;
    calvane::UISizes sizes_;
    concurrency::Published<bool> isRecording_{*this, false};
    concurrency::Published<double> recordingProgress_{*this, 0.0};
    // The progress timer of the running recording; invalidated but kept by its last tick, so
    // that the stop it asks for still finds it.
    std::shared_ptr<concurrency::RepeatingTimer> recordingTimer_;
    const std::shared_ptr<media::Player> player_;
    concurrency::Published<ui::LottiePlayback> waveformPlaybackMode_{*this, ui::LottiePlayback::paused()};
    concurrency::Published<bool> isPlaying_{*this, false};
    // Appended on the main actor only.
    std::vector<calvane::Subtitle> subtitles_;
    concurrency::Published<bool> shouldRestoreCamera_{*this, false};
    concurrency::Published<bool> isCameraOn_{*this, false};
    std::optional<media::CaptureDevicePosition> chosenCamera_;

    // The newest run's generation; the run itself while it lasts.
    Generation generation_ = 0;
    std::unique_ptr<Run> run_;
    // The runs that last started the recorder and the speech recognizer's microphone: only
    // they may stop them.
    Generation recorderOwner_ = 0;
    Generation microphoneOwner_ = 0;
    std::optional<SilentStop> silentStop_;
    std::optional<Processing> processing_;
    MakeComposer makeComposer_;
};

}  // namespace quimbel
