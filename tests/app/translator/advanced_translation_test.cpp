// The advanced translation model through whole translations, with the real recorder,
// recognizers, composer and capture-session handler: lavfi graphs stand for the cameras, and
// PocketSphinx's recorded "go forward ten meters", recognised through a grammar, or silence
// for the microphone. A virtual clock drives the progress timer and the one-second rule; the
// test moves it alone, or together with real time while the devices deliver.
#include "translator/advanced_translation.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <asio/co_spawn.hpp>
#include <gtest/gtest.h>

#include "actor_hold.hpp"
#include "advanced_translation_fixtures.hpp"
#include "analytics/analytics.hpp"
#include "app/device_volume.hpp"
#include "app/notification_names.hpp"
#include "app_test_support.hpp"
#include "concurrency/clock.hpp"
#include "concurrency/exit_guard.hpp"
#include "concurrency/main_actor.hpp"
#include "foundation/bundle.hpp"
#include "foundation/logger.hpp"
#include "foundation/notification_center.hpp"
#include "media/audio_output.hpp"
#include "media/audio_session.hpp"
#include "movie_fixtures.hpp"
#include "registry/registry.hpp"
#include "speech_audio.hpp"
#include "sys/permissions.hpp"
#include "test_support.hpp"

namespace quimbel {
namespace {

using namespace std::chrono_literals;
using Case = AdvancedTranslationState::Case;
using Position = media::CaptureDevicePosition;
using foundation::testing::ScopedEnvironment;
using foundation::testing::TemporaryDirectory;
using namespace advanced_translation_test;

// Each camera is a lavfi solid-colour source at 320x240 and 15 frames a second, handed to the
// model through QUIMBEL_CAMERA_FRONT and QUIMBEL_CAMERA_BACK by the fixture's environment members.
// The two colours differ, so the two feeds are not alike.
const std::string kFrontCamera = "lavfi:color=c=0x2050c0:size=320x240:rate=15";
const std::string kBackCamera = "lavfi:color=c=0xc05020:size=320x240:rate=15";
// The microphone for the Microphone::silence rows is a mono lavfi null source at 16 kHz, the same
// rate the spoken sentence's file is written at.
const std::string kSilence = "lavfi:anullsrc=r=16000:cl=mono";

// A volume service that only counts setVolume calls. The fixture registers it, and
// expectReadyAndPlaying asks for exactly one call per result. The counter is atomic, so the test
// can read it without a lock whichever thread sets it.
class CountedVolume final : public DeviceVolume {
public:
    void setVolume(float) override { ++calls; }
    std::atomic<int> calls{0};
};

// Turns a state into the text that states() records and Row::states lists: the case's name, and
// for an error the AppError's id in parentheses, for example "error(recognition)". The "?" after
// the switch is reached only if value() holds none of the five cases.
std::string describe(const AdvancedTranslationState& state) {
    switch (state.value()) {
        case Case::error: return "error(" + state.appError()->id() + ")";
        case Case::recording: return "recording";
        case Case::ready: return "ready";
        case Case::idle: return "idle";
        case Case::processing: return "processing";
    }
    return "?";
}

// Both unwrap an analytics parameter's variant. std::get throws std::bad_variant_access when the
// value holds the other type, and that fails the test.
std::string text(const common::AnalyticsValue& value) { return std::get<std::string>(value); }
double number(const common::AnalyticsValue& value) { return std::get<double>(value); }

// Microphone picks what the fixture puts in QUIMBEL_MICROPHONE: the spoken sentence's wav file, or
// the silent lavfi source. Vocabulary::empty makes the constructor build a bundle whose
// vocabulary.json is an empty list.
enum class Microphone { speech, silence };
enum class Vocabulary { shipped, empty };

// One model in a private data folder, with its devices, permissions, clock and services.
class AdvancedTranslationTest : public ::testing::Test {
protected:
    // Members are initialised in declaration order, so every environment variable, the temporary
    // home and the log capture exist before this body runs and before the model is made.
    // microphone_ is the one set here, because its value depends on the argument. The
    // parameterised runs pass a Row's permissions, microphone and vocabulary.
    explicit AdvancedTranslationTest(const std::string& permissions = "grant",
                                     Microphone microphone = Microphone::speech,
                                     Vocabulary vocabulary = Vocabulary::shipped)
        : microphone_("QUIMBEL_MICROPHONE",
                      microphone == Microphone::speech ? "file:" + SpeechFiles::speech().string() : kSilence) {
        // The shipped resources are the main bundle unless the empty vocabulary replaces them just
        // below.
        foundation::Bundle::setMain(testing::TemporaryAppHome::shippedResources());
        // Every shipped entry except Info.plist and vocabulary.json is symlinked into the home's
        // bundle folder. vocabulary.json is then written as "[]", and that folder becomes the main
        // bundle, so only the vocabulary differs from a shipped run.
        if (vocabulary == Vocabulary::empty) {
            // The shipped resources, but a vocabulary without a phrase.
            for (const auto& entry : std::filesystem::directory_iterator(testing::TemporaryAppHome::shippedResources())) {
                const auto name = entry.path().filename();
                if (name != "Info.plist" && name != "vocabulary.json")
                    std::filesystem::create_symlink(entry.path(), home_.bundle() / name);
            }
            std::ofstream(home_.bundle() / "vocabulary.json") << "[]";
            foundation::Bundle::setMain(home_.bundle());
        }
        // The permissions text, "grant" or per-kind settings such as
        // "camera=grant,microphone=grant,speech=ask", becomes policies for a new store kept in the
        // home folder and shared for the whole test.
        const auto policies = sys::readPermissionPolicies(permissions).policies;
        sys::PermissionStore::setShared(sys::PermissionStore(home_.home() / "permissions.plist", policies));
        // Speech recognition was answered before, unless the test asks the user itself.
        if (policies.policy(sys::PermissionKind::speechRecognition) != sys::PermissionPolicy::ask) {
            // The request's answer is awaited through a promise, so the store has recorded it
            // before the model exists. With the ask policy nothing is requested here; the row's
            // script opens and answers the prompt itself through holdPrompts.
            std::promise<bool> answer;
            sys::PermissionStore::shared().requestAccess(sys::PermissionKind::speechRecognition,
                                                         [&](bool granted) { answer.set_value(granted); });
            answer.get_future().wait();
        }
        // The recording analytics, the counted volume and the virtual clock are installed before
        // make(), so they are already in place when the model is built.
        common::sharedRegistry().registerService<common::Analytics>(events_);
        common::sharedRegistry().registerService<DeviceVolume>(volume_);
        concurrency::Clock::setShared(clock_);
        // As the screen sets it when it is shown.
        media::AudioSession::shared().setCategory(media::AudioSession::Category::playAndRecord,
                                                  media::AudioSession::Mode::standard, {.mixWithOthers = true});
        // The model is made only after the audio session's category is set, in the same order the
        // screen follows.
        model_ = AdvancedTranslation::make();
        // Each published state feeds three records. states_ takes describe()'s text only when it
        // differs from the last entry, so repeats of one case merge. Every transcript is appended
        // in order. At each ready state resultNow() notes whether picture and sound were already
        // there at that instant. watch_ keeps the subscription alive for the fixture's lifetime.
        watch_ = model_->state().publisher().sink([this](const AdvancedTranslationState& state) {
            if (states_.empty() || states_.back() != describe(state)) states_.push_back(describe(state));
            if (auto transcript = state.transcript()) transcripts_.push_back(*transcript);
            if (state.is(Case::ready)) resultsAtReady_.push_back(resultNow());
        });
        // The capture session must be running before any test acts on it. EXPECT_TRUE reports a
        // timeout but lets the constructor finish.
        model_->startCaptureSession();
        EXPECT_TRUE(waitUntil([&] { return model_->captureSession()->isRunning(); }));
    }

    // The shutdown runs only while the fixture still holds the model; releaseModel leaves it null.
    // Cancel, pause and stopping the session come first, and then the model is dropped once the
    // session has stopped and the state has left recording.
    ~AdvancedTranslationTest() override {
        if (model_) {
            // As the screen does when it goes away.
            model_->cancel();
            model_->pause();
            model_->stopCaptureSession();
            // The result of this wait is ignored: after a timeout the model is dropped anyway, and
            // the 30-second wait below still applies.
            waitUntil([&] { return !model_->captureSession()->isRunning() && !is(Case::recording); });
            model_.reset();
        }
        // What the runs opened is closed, and what they were making is over, before the next test.
        waitUntil([&] { return microphoneClosed() && concurrency::ExitGuard::held() == 0; }, 30s);
        // Work queued by the shutdown gets 100 ms of main-actor time before the shared prompt
        // handler and clock are cleared.
        testing::runMainActorFor(100ms);
        // Clearing the handler keeps a holdPrompts callback, which captures this fixture, from
        // outliving it.
        sys::PermissionStore::shared().setPromptHandler(nullptr);
        concurrency::Clock::setShared(nullptr);
    }

public:
    // model() dereferences the pointer, so it must not be called after releaseModel; hasModel
    // tells whether it still may be.
    AdvancedTranslation& model() { return *model_; }
    bool hasModel() const { return model_ != nullptr; }

    // Real time passes; the virtual clock stands still.
    bool waitUntil(const std::function<bool()>& done, std::chrono::seconds timeout = 60s) {
        // Returns false once the timeout passes with done() still false. Only the main actor runs
        // here, so timers on the virtual clock never fire during the wait.
        return testing::runMainActorUntil(done, timeout);
    }
    // Virtual time alone: every timer tick due meanwhile runs.
    void advance(concurrency::Duration duration) { clock_->advance(duration); }
    // Real and virtual time together, while the devices deliver.
    void live(concurrency::Duration duration) {
        // Each step runs the main actor for 20 ms of real time and then moves the virtual clock by
        // 20 ms, so both clocks advance together. 1500 ms is 75 steps. A duration that is not a
        // multiple of kStep rounds up: 30 ms takes two steps, 40 ms in all.
        for (concurrency::Duration passed{}; passed < duration; passed += kStep) {
            testing::runMainActorFor(kStep);
            clock_->advance(kStep);
        }
    }
    // Compositions take long in the sanitizer builds: the default waits for them.
    bool liveUntil(const std::function<bool()>& done, std::chrono::seconds timeout = 300s) {
        // The same stepping as live, but done() is checked before every step. The deadline is real
        // time, so a slow composition in a sanitizer build can use up to the timeout while virtual
        // time follows along step by step.
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            testing::runMainActorFor(kStep);
            clock_->advance(kStep);
        }
        return true;
    }

    // is() reads the model's current state. recorderStarted reads the model's own isRecording
    // flag, not the recorder actor's.
    bool is(Case value) const { return model_->state()->is(value); }
    bool recorderStarted() const { return model_->isRecording().get(); }

    // Runs an awaitable on the main actor to its end.
    template <typename T>
    T await(asio::awaitable<T> work) {
        // The awaitable runs on the main actor's executor, and waitUntil drives that actor until
        // the completion handler sets done. Asio hands the handler a value even when the work
        // failed, so the value is kept only without a failure, and a failure is rethrown here on
        // the test's thread.
        std::optional<T> result;
        std::exception_ptr error;
        bool done = false;
        asio::co_spawn(concurrency::MainActor::shared().executor(), std::move(work),
                       [&](std::exception_ptr failure, T value) {
                           error = failure;
                           if (!failure) result = std::move(value);
                           done = true;
                       });
        EXPECT_TRUE(waitUntil([&] { return done; })) << "the call did not end";
        if (error) std::rethrow_exception(error);
        return std::move(*result);
    }
    void awaitVoid(asio::awaitable<void> work) {
        // Unlike await, a failure is dropped here: the exception only ends the wait.
        bool done = false;
        asio::co_spawn(concurrency::MainActor::shared().executor(), std::move(work),
                       [&](std::exception_ptr) { done = true; });
        EXPECT_TRUE(waitUntil([&] { return done; })) << "the call did not end";
    }

    // Requests that ask the user wait for the test's answer.
    void holdPrompts() {
        // The prompt handler stores the answer callback instead of answering it, so the request
        // stays open until the test calls answerPrompt. isPromptOpen is true while a callback is
        // stored.
        sys::PermissionStore::shared().setPromptHandler(
            [this](sys::PermissionKind, sys::PermissionStore::PromptAnswer answer) { prompt_ = std::move(answer); });
    }
    bool isPromptOpen() const { return static_cast<bool>(prompt_); }
    void answerPrompt(bool granted) {
        // prompt_ is emptied before the answer runs, so each prompt is answered only once. A
        // second answerPrompt fails its assertion unless a new prompt has been stored meanwhile.
        auto answer = std::exchange(prompt_, nullptr);
        ASSERT_TRUE(answer) << "no prompt is open";
        answer(granted);
    }

    // Rows post the popups' close notifications through this, and the model answers them with a
    // reset.
    void post(const char* notification) { foundation::NotificationCenter::defaultCenter().post(notification); }

    // A human run ended by the recognizer's end of utterance, not by the 30-second limit that
    // would also end it.
    void expectNoTimeout() const { EXPECT_EQ(count("Translation", "Stopping translator with timeout"), 0u); }

    // The camera input of the capture session, as "front", "back" or "" without one.
    std::string cameraInput() const {
        // The first video input decides the answer. Any position other than front is reported as
        // "back".
        for (const auto& input : model_->captureSession()->inputs()) {
            if (input->mediaType() != media::MediaType::video) continue;
            return input->device()->position() == Position::front ? "front" : "back";
        }
        return "";
    }

    // Whether the session's video connection is active: the configuration that added the camera
    // was committed, so a recording started now takes its pictures (one started while the
    // camera is still being switched records sound only, as the session's connections say).
    bool videoConnectionActive() const {
        // True as soon as any video connection of the session is active.
        for (const auto& connection : model_->captureSession()->connections())
            if (connection->mediaType() == media::MediaType::video && connection->isActive()) return true;
        return false;
    }

    // Log lines are captured per category from the fixture's start. count matches whole lines
    // exactly, so a longer message that merely begins with the text is not counted.
    std::vector<std::string> logs(const char* category) const { return logs_.messages(category); }
    std::size_t count(const char* category, const std::string& message) const {
        const auto lines = logs(category);
        return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), message));
    }
    // The speech recognizer's microphone is off: it never started, or it was stopped after it
    // last started.
    bool microphoneClosed() const {
        // The scan runs backwards over the recognizer's log, and whichever of the two lines is
        // latest decides. For example, "Started", "Stopping audio session", "Started" gives false.
        // A log with neither line gives true.
        const auto lines = logs("HumanRecognizer");
        for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
            if (*line == "Stopping audio session") return true;
            if (*line == "Started") return false;
        }
        return true;
    }

    // The file names directly in the home's Documents folder, or an empty set when that folder
    // does not exist. This is the set compared with Row::files.
    std::set<std::string> documents() const {
        std::set<std::string> names;
        const auto folder = home_.home() / "Documents";
        if (!std::filesystem::exists(folder)) return names;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename());
        return names;
    }
    // The path is built whether or not the file exists; rows also use it to block a path with a
    // folder.
    std::filesystem::path document(const std::string& name) const { return home_.home() / "Documents" / name; }

    // Lets the model go, as a tab switch discards the screen.
    std::weak_ptr<AdvancedTranslation> releaseModel() {
        // The weak pointer lets a row check that nothing else keeps the model alive. After this
        // call model() must not be used, and the destructor skips the shutdown steps.
        std::weak_ptr<AdvancedTranslation> weak = model_;
        model_.reset();
        return weak;
    }

    // What the result's player offers at the moment the state becomes `ready`.
    struct ResultAtReady {
        bool picture = false;  // the movie's first picture, for the pane's first drawing
        bool sound = false;    // the sound output open, or a movie without sound
    };
    // One entry per ready state published, in order, so back() describes the latest result.
    const std::vector<ResultAtReady>& resultsAtReady() const { return resultsAtReady_; }

    const RecordedEvents& events() const { return *events_; }
    int volumeCalls() const { return volume_->calls; }
    const std::vector<std::string>& states() const { return states_; }
    const std::vector<std::string>& transcripts() const { return transcripts_; }

    // The step for live and liveUntil, in both real and virtual time.
    static constexpr auto kStep = std::chrono::milliseconds(20);

private:
    // Each test runs in a process of its own: nothing opened the output before the first result.
    ResultAtReady resultNow() const {
        // picture is true when the player's frame source already has a frame. sound needs a
        // current item that either has no audio track or finds the shared audio output with a
        // non-empty driver name. Without a current item, sound is false.
        const auto& player = *model_->player();
        const auto item = player.currentItem();
        return {player.frameSource()->currentFrame() != nullptr,
                item && (!item->hasAudio() || !media::AudioOutput::shared().driverName().empty())};
    }

    // Environment for the model's devices: the two lavfi cameras, the microphone chosen in the
    // constructor, the fastest HEVC preset, and SDL's dummy audio driver, so sound output opens
    // without a real device.
    ScopedEnvironment front_{"QUIMBEL_CAMERA_FRONT", kFrontCamera};
    ScopedEnvironment back_{"QUIMBEL_CAMERA_BACK", kBackCamera};
    ScopedEnvironment microphone_;
    ScopedEnvironment preset_{"QUIMBEL_HEVC_PRESET", "ultrafast"};
    ScopedEnvironment audioDriver_{"SDL_AUDIODRIVER", "dummy"};
    // The home begins with a granting policy; the constructor then installs the store built from
    // the row's permissions.
    testing::TemporaryAppHome home_{sys::PermissionPolicy::grant};
    // Capture starts when the fixture is made, so count() and microphoneClosed see everything from
    // the constructor on.
    foundation::LogCapture logs_;
    // Shared with the registry, so the model's sends land here and stay readable after the model
    // is released.
    std::shared_ptr<RecordedEvents> events_ = std::make_shared<RecordedEvents>();
    std::shared_ptr<CountedVolume> volume_ = std::make_shared<CountedVolume>();
    // The shared clock for the model's timers; only advance, live and liveUntil move it.
    std::shared_ptr<concurrency::VirtualClock> clock_ = std::make_shared<concurrency::VirtualClock>();
    std::shared_ptr<AdvancedTranslation> model_;
    concurrency::Cancellable watch_;
    std::vector<std::string> states_;
    std::vector<std::string> transcripts_;
    // Holds an unanswered speech prompt while holdPrompts is in effect.
    sys::PermissionStore::PromptAnswer prompt_;
    std::vector<ResultAtReady> resultsAtReady_;
};

TEST_F(AdvancedTranslationTest, ANewModelIsIdleAndReportsEveryAssignmentOfTheDirection) {
    // A new model has published only idle.
    EXPECT_EQ(states(), std::vector<std::string>{"idle"});
    EXPECT_EQ(model().mode().get(), TranslationMode::human);
    EXPECT_FALSE(model().isStartButtonDisabled().get());
    EXPECT_FALSE(model().isStopButtonDisabled().get());
    EXPECT_FALSE(model().isCameraOn().get());
    EXPECT_TRUE(model().captureSession()->inputs().empty());
    // The fixed sizes the model reports, checked as plain values.
    EXPECT_EQ(model().sizes().hero, 156);
    EXPECT_EQ(model().sizes().frame, 285);

    // Setting the mode it already has still sends an event, so two calls give two events. The pet
    // mode is reported as "human-cat"; the human runs below report "cat-human".
    model().setMode(TranslationMode::pet);
    model().setMode(TranslationMode::pet);
    EXPECT_EQ(events().described(), (std::vector<std::string>{"TranslationModeChanged(new_mode=human-cat)",
                                                              "TranslationModeChanged(new_mode=human-cat)"}));

    // Nothing plays: neither a pause nor the end of some other item changes anything.
    model().pause();
    // The end-of-item notification comes with no item playing, so the player stays paused.
    foundation::NotificationCenter::defaultCenter().post(media::PlayerItem::didPlayToEndTimeNotification);
    testing::runMainActorFor(100ms);
    EXPECT_FALSE(model().isPlaying().get());
    EXPECT_EQ(model().waveformPlaybackMode().get(), ui::LottiePlayback::paused());
}

// Pixels of the bottom band, where subtitles show, that are nearly white.
int whitePixelsInSubtitleBand(const media::testing::Picture& picture) {
    // The band spans 72% to 98% of the height and 5% to 95% of the width, with integer division.
    // For a 480-pixel square that is rows 345 to 469 and columns 24 to 455. A pixel counts when it
    // is within 40 of pure white.
    int count = 0;
    for (int y = picture.height * 72 / 100; y < picture.height * 98 / 100; ++y)
        for (int x = picture.width / 20; x < picture.width * 19 / 20; ++x)
            if (media::testing::looksLike(picture.at(x, y), {255, 255, 255}, 40)) ++count;
    return count;
}

// Pixels of the top right quarter that are not the camera's blue.
int markedPixelsTopRight(const media::testing::Picture& picture) {
    // The region is the top quarter of the rows and the right half of the columns. Any pixel more
    // than 40 away from {32, 80, 192}, the front camera's 0x2050c0 colour, counts as marked.
    int count = 0;
    for (int y = 0; y < picture.height / 4; ++y)
        for (int x = picture.width / 2; x < picture.width; ++x)
            if (!media::testing::looksLike(picture.at(x, y), {32, 80, 192}, 40)) ++count;
    return count;
}

// The probe reports durations as text, so they are parsed with std::stod.
double seconds(const nlohmann::json& value) { return std::stod(value.get<std::string>()); }

TEST_F(AdvancedTranslationTest, TheResultMoviesOfAHumanRunShowTheRecordingWithSubtitlesAndCatSounds) {
    // The front camera becomes 640x480 at 30 frames a second for this test only, and is set before
    // the camera is turned on.
    ScopedEnvironment camera("QUIMBEL_CAMERA_FRONT", "lavfi:color=c=0x2050c0:size=640x480:rate=30");
    model().toggleCamera();
    ASSERT_TRUE(waitUntil([&] { return cameraInput() == "front"; }));
    // Recording starts only once a frame has arrived, so the recording has a picture from its
    // beginning.
    ASSERT_TRUE(waitUntil([&] { return model().captureSession()->latestVideoFrame() != nullptr; }));
    model().start();
    ASSERT_TRUE(liveUntil([&] { return is(Case::ready); }));
    expectNoTimeout();
    const AdvancedTranslationResult result = *model().state()->result();
    const std::vector<calvane::Subtitle> subtitles = model().subtitles();
    ASSERT_GE(subtitles.size(), 2u);

    // The recording's own length is the reference, and both result movies must match it within
    // 0.15 s.
    const double length = seconds(media::testing::probe(document("recording.mov"))["format"]["duration"]);
    int side = 0;
    // Both movies must carry square HEVC video tagged hvc1 and AAC for every other stream. side
    // comes from the video stream and sets the size at which frames are pulled.
    for (const auto& movie : {result.ui.path(), result.share.path()}) {
        SCOPED_TRACE(movie.filename().string());
        const auto description = media::testing::probe(movie);
        EXPECT_NEAR(seconds(description["format"]["duration"]), length, 0.15);
        for (const auto& stream : description["streams"]) {
            if (stream["codec_type"] == "video") {
                EXPECT_EQ(stream["codec_name"], "hevc");
                EXPECT_EQ(stream["codec_tag_string"], "hvc1");
                EXPECT_EQ(stream["width"], stream["height"]);
                side = stream["width"];
            } else {
                EXPECT_EQ(stream["codec_name"], "aac");
            }
        }
        ASSERT_GT(side, 0);

        // Each subtitle shows from its begin (all moved 0.8 s earlier, the first never before
        // the start) until the next one begins.
        std::vector<double> begins;
        for (const auto& subtitle : subtitles) {
            // Each offset is the gap after the previous subtitle's begin; only the first is moved
            // 0.8 s earlier and clamped at zero. Offsets 0.5, 1.2 and 0.9 give begins 0, 1.2 and
            // 2.1.
            begins.push_back(begins.empty() ? std::max(subtitle.offset - 0.8, 0.0) : begins.back() + subtitle.offset);
        }
        // The empty band at 0.05 s is checked only when the first subtitle begins after 0.3 s,
        // which leaves a margin around its start.
        if (begins.front() > 0.3) {
            EXPECT_EQ(whitePixelsInSubtitleBand(media::testing::frameAt(movie, 0.05, side, side)), 0);
        }
        // Halfway between the last begin and the end. With a begin of 2.1 s and a length of 3.0 s,
        // the frame is taken at 2.55 s.
        const double lastShown = (begins.back() + length) / 2;
        EXPECT_GT(whitePixelsInSubtitleBand(media::testing::frameAt(movie, lastShown, side, side)), 100)
            << "at " << lastShown << " s";

        // The cat's sound ("go" finds the goodbye meow, 0.9 s long), then the silent recording.
        EXPECT_GT(media::testing::peakLevel(movie, 0.0, 0.9), -30);
        // The window from 1.2 s to 0.1 s before the end leaves a margin after the 0.9 s sound and
        // before the movie's last samples.
        EXPECT_LT(media::testing::peakLevel(movie, 1.2, length - 0.1), -60);
    }
    // The watermark, in the top right corner, only on the movie to share.
    const double middle = length / 2;
    EXPECT_EQ(markedPixelsTopRight(media::testing::frameAt(result.ui.path(), middle, side, side)), 0);
    EXPECT_GT(markedPixelsTopRight(media::testing::frameAt(result.share.path(), middle, side, side)), 500);
}

// One sequence of events: what the user and the devices do, and what must come of it.
struct Row {
    // A row's name also names its test, so it must suit a test name. mode is set before the script
    // runs, unless it is human.
    std::string name;
    TranslationMode mode = TranslationMode::human;
    std::string permissions = "grant";
    Microphone microphone = Microphone::speech;
    std::function<void(AdvancedTranslationTest&)> script;
    // The states passed through, repeats of one case merged.
    std::vector<std::string> states;
    // The events sent, without their duration and phrase.
    std::vector<std::string> events;
    // What is left in Documents.
    std::set<std::string> files;
    // This field comes last so most rows can leave it out of their braced lists.
    Vocabulary vocabulary = Vocabulary::shipped;
};

// gtest prints a parameter through this function, so a failing row shows its name instead of its
// bytes.
void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

// True when the probe reports any video stream.
bool hasVideo(const std::filesystem::path& movie) {
    const auto description = media::testing::probe(movie);
    for (const auto& stream : description["streams"])
        if (stream["codec_type"] == "video") return true;
    return false;
}

// Every row that opens with this prefix records without the camera; the rows append their mode's
// name and ")".
const std::string kStarted = "TranslationRecordingStarted(camera=off,mode=";
// The recording and both result movies, left behind by every run that reaches ready.
const std::set<std::string> kAllFiles = {"recording.mov", "translation-ui.mov", "translation-share.mov"};

// A recording of `seconds`, stopped with the stop button, processed to `ready`.
void recordAndStop(AdvancedTranslationTest& t, std::chrono::milliseconds length) {
    // The function returns right after the stop, and the caller waits for whatever follows. live()
    // moves both clocks, so the one-second rule sees the full length.
    t.model().start();
    ASSERT_TRUE(t.waitUntil([&] { return t.recorderStarted(); }));
    t.live(length);
    t.model().stopPressed();
}

void expectReadyAndPlaying(AdvancedTranslationTest& t) {
    // Both result paths are the fixed names in Documents.
    const AdvancedTranslationResult* result = t.model().state()->result();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->ui.path(), t.document("translation-ui.mov"));
    EXPECT_EQ(result->share.path(), t.document("translation-share.mov"));
    const auto completed = t.events().last("TranslationRecordingCompleted");
    ASSERT_TRUE(completed);
    // The completion event's phrase and duration must match the result; the duration may differ by
    // up to 0.05 s.
    EXPECT_EQ(text(completed->analyticsParams->at("phrase")), result->phrase);
    EXPECT_NEAR(number(completed->analyticsParams->at("duration")), result->duration, 0.05);
    ASSERT_TRUE(t.model().player()->currentItem());
    // The player shows the in-app movie, not the one to share.
    EXPECT_EQ(t.model().player()->currentItem()->url(), result->ui);
    // The result shows and sounds as soon as the state says `ready`.
    ASSERT_FALSE(t.resultsAtReady().empty());
    EXPECT_TRUE(t.resultsAtReady().back().picture) << "the movie's picture is there";
    EXPECT_TRUE(t.resultsAtReady().back().sound) << "the sound output is open";
    EXPECT_TRUE(t.model().isPlaying().get());
    EXPECT_EQ(t.model().waveformPlaybackMode().get(), ui::LottiePlayback::looping());
    // One volume call since the fixture started, so any extra call during the run fails here.
    EXPECT_EQ(t.volumeCalls(), 1);
}

std::vector<Row> rows() {
    using TM = TranslationMode;
    return {
        {"HumanRunToReady", TM::human, "grant", Microphone::speech,
         [](AdvancedTranslationTest& t) {
             // The spoken sentence ends the run through the recognizer's end of utterance, and no
             // stop is pressed.
             t.model().start();
             ASSERT_TRUE(t.liveUntil([&] { return t.is(Case::ready); }));
             t.expectNoTimeout();
             expectReadyAndPlaying(t);
             // The grammar recognises the sentence exactly, so the phrase equals kSentence.
             EXPECT_EQ(t.model().state()->result()->phrase, kSentence);
             // The partial transcripts, in order, became the subtitles.
             ASSERT_FALSE(t.transcripts().empty());
             std::vector<std::string> subtitles;
             // Offsets are gaps, so their sum is the last subtitle's time from the start. It must
             // be more than 0.3 s and less than the whole recording.
             double sum = 0;
             for (const auto& subtitle : t.model().subtitles()) {
                 subtitles.push_back(subtitle.text);
                 EXPECT_GE(subtitle.offset, 0);
                 sum += subtitle.offset;
             }
             EXPECT_EQ(subtitles, t.transcripts());
             EXPECT_GT(sum, 0.3) << "the offsets follow the clock";
             EXPECT_LT(sum, t.model().state()->result()->duration);
             // The model's recording flag is off once the result is ready.
             EXPECT_FALSE(t.model().isRecording().get());
         },
         {"idle", "recording", "processing", "ready"},
         {kStarted + "cat-human)", "TranslationRecordingCompleted(camera=off,mode=cat-human)"},
         kAllFiles},

        {"PetRunWithoutCameraComposesOnTheTemplateMovie", TM::pet, "grant", Microphone::silence,
         [](AdvancedTranslationTest& t) {
             // In pet mode a silent 1.5 s recording still reaches ready, with a phrase taken from
             // the vocabulary.
             recordAndStop(t, 1500ms);
             ASSERT_TRUE(t.liveUntil([&] { return t.is(Case::ready); }));
             expectReadyAndPlaying(t);
             const std::string phrase = t.model().state()->result()->phrase;
             EXPECT_FALSE(phrase.empty());
             // A pet result has one subtitle at offset zero, showing the phrase.
             ASSERT_EQ(t.model().subtitles().size(), 1u);
             EXPECT_EQ(t.model().subtitles()[0].text, phrase);
             EXPECT_EQ(t.model().subtitles()[0].offset, 0);
             // A recording without a picture; the results show the template movie.
             EXPECT_FALSE(hasVideo(t.document("recording.mov")));
             EXPECT_TRUE(hasVideo(t.document("translation-ui.mov")));
         },
         {"idle", "recording", "processing", "ready"},
         {kStarted + "human-cat)", "TranslationRecordingCompleted(camera=off,mode=human-cat)"},
         kAllFiles},

        {"PetStopUnderOneSecondIsAbandoned", TM::pet, "grant", Microphone::silence,
         [](AdvancedTranslationTest& t) {
             // The buttons flip as soon as start() is called, before the recorder runs.
             t.model().start();
             EXPECT_TRUE(t.model().isStartButtonDisabled().get());
             EXPECT_FALSE(t.model().isStopButtonDisabled().get());
             ASSERT_TRUE(t.waitUntil([&] { return t.recorderStarted(); }));
             // Only the virtual clock moves here, so the stop comes 0.5 s into the recording by
             // the one-second rule. The run is abandoned, and its recording file stays.
             t.advance(500ms);
             t.model().stopPressed();
             EXPECT_TRUE(t.model().isStopButtonDisabled().get());
             ASSERT_TRUE(t.waitUntil([&] { return t.is(Case::idle) && !t.recorderStarted(); }));
             EXPECT_TRUE(t.model().isCancelled());
             EXPECT_FALSE(t.model().isStartButtonDisabled().get());
             // When the state returns to idle, the stop button stays disabled.
             EXPECT_TRUE(t.model().isStopButtonDisabled().get()) << "idle leaves the stop button alone";
         },
         {"idle", "recording", "idle"},
         {kStarted + "human-cat)"},
         {"recording.mov"}},

        // Stopped within its first second, before anything was said: a reset, and the
        // recognizer's answer ("nothing recognised") shows nothing.
        {"HumanStopBeforeSpeechResets", TM::human, "grant", Microphone::silence,
         [](AdvancedTranslationTest& t) {
             // No clock moves before the stop, so the recording is zero seconds long by the
             // virtual clock.
             t.model().start();
             ASSERT_TRUE(t.waitUntil([&] { return t.recorderStarted(); }));
             t.model().stopPressed();
             ASSERT_TRUE(t.waitUntil([&] {
                 return t.count("Translation", "Human recognizer error: Nothing was recognised.") == 1 &&
                        t.count("Translation", "Resetting translator") == 1 && t.is(Case::idle);
             }));
             // Whatever is still queued runs, and the state stays idle, so a late recognizer
             // answer brings no popup.
             concurrency::MainActor::shared().runUntilIdle();
             EXPECT_TRUE(t.is(Case::idle));
             EXPECT_TRUE(t.documents().empty());
         },
         {"idle", "recording", "idle"},
         {kStarted + "cat-human)"},
         {}},

        // Stopped after a second of silence: the reset, then the recognizer's answer as the
        // recognition popup, whether it came during the reset or after it.
        {"HumanStopAfterSilenceResets", TM::human, "grant", Microphone::silence,
         [](AdvancedTranslationTest& t) {
             // The recorded states show idle before the error: the reset comes first and the popup
             // follows.
             recordAndStop(t, 1500ms);
             ASSERT_TRUE(t.waitUntil([&] { return t.is(Case::error); }));
             EXPECT_EQ(t.count("Translation", "Human recognizer error: Nothing was recognised."), 1u);
             EXPECT_TRUE(t.documents().empty()) << "the reset deleted the recording";
             // The popup is closed only once the recorder and the microphone are off.
             ASSERT_TRUE(t.waitUntil([&] { return !t.recorderStarted() && t.microphoneClosed(); }));
             t.post(NotificationName::translatorErrorClosed);
             ASSERT_TRUE(t.waitUntil([&] { return t.is(Case::idle); }));
         },
         {"idle", "recording", "idle", "error(recognition)", "idle"},
         {kStarted + "cat-human)"},
         {}},

        {"StopDuringStartEndsTheRecordingBeforeItBegins", TM::human, "camera=grant,microphone=grant,speech=ask",
         Microphone::speech,
         [](AdvancedTranslationTest& t) {
             // The speech prompt is held open, so start() waits on it while the row presses stop.
             t.holdPrompts();
             t.model().start();
             ASSERT_TRUE(t.waitUntil([&] { return t.isPromptOpen(); }));
             t.model().stopPressed();
             ASSERT_TRUE(t.waitUntil([&] { return t.is(Case::idle); }));
             // The prompt is answered only after the state is idle again.
             t.answerPrompt(true);
             // The recognizer's start goes on to its end, and is undone at once.
             ASSERT_TRUE(t.waitUntil([&] { return t.count("HumanRecognizer", "Started") == 1 && t.microphoneClosed(); }));
             // Another half second passes, and still no media record starts.
             t.live(500ms);
             EXPECT_EQ(t.count("MediaRecorder", "Starting media record"), 0u);
         },
         {"idle", "recording", "idle"},
         {kStarted + "cat-human)", "TranslationSpeechRecognitionPermissionGranted"},
         {}},

        {"CancelDuringStartEndsTheRecordingOnceItRuns", TM::human, "camera=grant,microphone=grant,speech=ask",
         Microphone::silence,
         [](AdvancedTranslationTest& t) {
             // Here the cancel comes before the answer. The recorder still starts once and is then
             // stopped, which leaves recording.mov.
             t.holdPrompts();
             t.model().start();
             ASSERT_TRUE(t.waitUntil([&] { return t.isPromptOpen(); }));
             t.model().cancel();
             t.answerPrompt(true);
             ASSERT_TRUE(t.waitUntil([&] {
                 return t.count("MediaRecorder", "Starting media record") == 1 && t.is(Case::idle) &&
                        !t.recorderStarted() && t.microphoneClosed();
             }));
         },
         {"idle", "recording", "idle"},
         {kStarted + "cat-human)", "TranslationSpeechRecognitionPermissionGranted"},
         {"recording.mov"}},

        // The screen lets its model go while the movies are made: both compositions are
        // cancelled and leave no file, half-made or whole, and nothing plays.
        {"ModelReleasedDuringProcessingNeverPlays", TM::pet, "grant", Microphone::silence,
         [](AdvancedTranslationTest& t) {
             // The gate holds the first composer, so both compositions are pending when the model
             // is released.
             ComposerGate gate(t.model());
             recordAndStop(t, 1500ms);
             ASSERT_TRUE(t.waitUntil([&] { return gate.reached(); }));
             const auto weak = t.releaseModel();
             // The weak pointer expires right away, so no composition or task under way keeps a
             // strong reference to the model.
             EXPECT_TRUE(weak.expired()) << "nothing under way keeps the model";
             gate.release();
             // Only after the gate opens can the cancelled compositions finish, and the wait lasts
             // until no ExitGuard is held.
             ASSERT_TRUE(t.waitUntil([] { return concurrency::ExitGuard::held() == 0; }));
             EXPECT_EQ(t.count("MovieComposer", "Done!"), 0u);
             EXPECT_EQ(t.count("Translation", "Setting ready state"), 0u);
             EXPECT_EQ(t.count("Translation", "Playing result"), 0u);
             EXPECT_EQ(t.volumeCalls(), 0);
         },
         {"idle", "recording", "processing"},
         {kStarted + "human-cat)", "TranslationRecordingCompleted(camera=off,mode=human-cat)"},
         {"recording.mov"}},

        // The screen lets its model go while it records (the window closed): the recording is
        // finished and no partial file stays.
        {"ModelReleasedWhileRecordingFinishesTheRecording", TM::pet, "grant", Microphone::silence,
         [](AdvancedTranslationTest& t) {
             // Half a second of recording, well under the one-second rule, and then the model is
             // released.
             t.model().start();
             ASSERT_TRUE(t.waitUntil([&] { return t.recorderStarted(); }));
             t.live(500ms);
             const auto weak = t.releaseModel();
             EXPECT_TRUE(weak.expired()) << "nothing under way keeps the model";
             ASSERT_TRUE(t.waitUntil([] { return concurrency::ExitGuard::held() == 0; }));
             // The recorder was stopped exactly once, without the model.
             EXPECT_EQ(t.count("MediaRecorder", "Stopping media record"), 1u);
         },
         {"idle", "recording"},
         {kStarted + "human-cat)"},
         {"recording.mov"}},

        {"ThirtySecondLimit", TM::pet, "grant", Microphone::silence,
         [](AdvancedTranslationTest& t) {
             // One second live and then 29.2 s of virtual time alone make 30.2 s, past the
             // 30-second limit. The progress is 30.2 / 30 × 100, about 100.67, which is inside the
             // checked range of 100 to 100.7.
             t.model().start();
             ASSERT_TRUE(t.waitUntil([&] { return t.recorderStarted(); }));
             t.live(1s);
             t.advance(29200ms);
             EXPECT_EQ(t.count("Translation", "Stopping translator with timeout"), 1u);
             EXPECT_GE(t.model().recordingProgress().get(), 100);
             EXPECT_LT(t.model().recordingProgress().get(), 100.7);
             ASSERT_TRUE(t.liveUntil([&] { return t.is(Case::ready); }));
             expectReadyAndPlaying(t);
             // The result is just over 30 seconds, since the stop came at 30.2 s by the virtual
             // clock.
             EXPECT_GE(t.model().state()->result()->duration, 30);
             EXPECT_LT(t.model().state()->result()->duration, 31);
         },
         {"idle", "recording", "processing", "ready"},
         {kStarted + "human-cat)", "TranslationRecordingCompleted(camera=off,mode=human-cat)"},
         kAllFiles},

        {"LimitCountsFromTheRecordingNotThePromptAndAFailedTranscriptIsAnError", TM::human,
         "camera=grant,microphone=grant,speech=ask", Microphone::silence,
         [](AdvancedTranslationTest& t) {
             // Ten virtual seconds pass while the prompt is open.
             t.holdPrompts();
             t.model().start();
             ASSERT_TRUE(t.waitUntil([&] { return t.isPromptOpen(); }));
             t.advance(10s);
             t.answerPrompt(true);
             ASSERT_TRUE(t.waitUntil([&] { return t.recorderStarted(); }));
             // 29 s after the recorder starts, the total is 39 s since start(), yet the run is
             // still recording: the limit counts from the recording. The progress is 29 / 30 ×
             // 100, about 96.7, within 0.8.
             t.advance(29s);
             EXPECT_TRUE(t.is(Case::recording));
             EXPECT_NEAR(t.model().recordingProgress().get(), 29.0 / 30 * 100, 0.8);
             // 1.2 s more brings the recording to 30.2 s, and the timeout stops it.
             t.advance(1200ms);
             EXPECT_EQ(t.count("Translation", "Stopping translator with timeout"), 1u);
             // Silence: the recognizer answers the stop with a failure.
             ASSERT_TRUE(t.waitUntil([&] { return t.is(Case::error); }));
             EXPECT_EQ(t.count("Translation", "Human recognizer error: Nothing was recognised."), 1u);
             ASSERT_TRUE(t.waitUntil([&] { return !t.recorderStarted() && t.microphoneClosed(); }));
             t.post(NotificationName::translatorErrorClosed);
             ASSERT_TRUE(t.waitUntil([&] { return t.is(Case::idle) && t.documents().empty(); }));
         },
         {"idle", "recording", "error(recognition)", "idle"},
         {kStarted + "cat-human)", "TranslationSpeechRecognitionPermissionGranted"},
         {}},

        {"SpeechRecognitionDenied", TM::human, "camera=grant,microphone=grant,speech=deny", Microphone::speech,
         [](AdvancedTranslationTest& t) {
             // With speech denied, start() ends in the speech permission popup, and closing it
             // brings back idle.
             t.model().start();
             ASSERT_TRUE(t.waitUntil([&] { return t.is(Case::error); }));
             t.post(NotificationName::permissionWarningClosed);
             ASSERT_TRUE(t.waitUntil([&] { return t.is(Case::idle); }));
         },
         {"idle", "recording", "error(speechPermission)", "idle"},
         {kStarted + "cat-human)"},
         {}},

        {"SpeechRecognitionAskedAndRefused", TM::human, "camera=grant,microphone=grant,speech=ask",
         Microphone::speech,
         [](AdvancedTranslationTest& t) {
             // Refusing at the prompt sends the Restricted event and shows the same popup as a
             // denial.
             t.holdPrompts();
             t.model().start();
             ASSERT_TRUE(t.waitUntil([&] { return t.isPromptOpen(); }));
             t.answerPrompt(false);
             ASSERT_TRUE(t.waitUntil([&] { return t.is(Case::error); }));
             t.post(NotificationName::permissionWarningClosed);
             ASSERT_TRUE(t.waitUntil([&] { return t.is(Case::idle); }));
         },
         {"idle", "recording", "error(speechPermission)", "idle"},
         {kStarted + "cat-human)", "TranslationSpeechRecognitionPermissionRestricted"},
         {}},

        {"MicrophoneDenied", TM::human, "camera=grant,microphone=deny,speech=grant", Microphone::speech,
         [](AdvancedTranslationTest& t) {
             // A denied microphone gives its own popup, even though speech is granted.
             t.model().start();
             ASSERT_TRUE(t.waitUntil([&] { return t.is(Case::error); }));
             t.post(NotificationName::permissionWarningClosed);
             ASSERT_TRUE(t.waitUntil([&] { return t.is(Case::idle); }));
         },
         {"idle", "recording", "error(micPermission)", "idle"},
         {kStarted + "cat-human)"},
         {}},

        {"CameraDeniedWhenTurnedOn", TM::human, "camera=deny,microphone=grant,speech=grant", Microphone::speech,
         [](AdvancedTranslationTest& t) {
             // The camera is refused as soon as it is turned on, before any recording.
             t.model().toggleCamera();
             ASSERT_TRUE(t.waitUntil([&] { return t.is(Case::error); }));
             // shouldRestoreCamera stays true while the popup shows, and closing the popup clears
             // it and leaves the camera off.
             EXPECT_TRUE(t.model().shouldRestoreCamera().get());
             t.post(NotificationName::permissionWarningClosed);
             ASSERT_TRUE(t.waitUntil([&] { return t.is(Case::idle); }));
             EXPECT_FALSE(t.model().isCameraOn().get());
             EXPECT_FALSE(t.model().shouldRestoreCamera().get());
             // 300 ms of live time confirm that no camera input arrives late.
             t.live(300ms);
             EXPECT_EQ(t.cameraInput(), "");
         },
         {"idle", "error(cameraPermission)", "idle"},
         {"TranslationCameraEnabled", "TranslationCameraPermissionRestricted"},
         {}},

        {"CameraOnSwitchOffRestoredAfterReset", TM::pet, "grant", Microphone::silence,
         [](AdvancedTranslationTest& t) {
             // Pet mode turns on the back camera, and switching moves to the front one.
             auto& model = t.model();
             model.toggleCamera();
             ASSERT_TRUE(t.waitUntil([&] { return t.cameraInput() == "back"; })) << "pet mode's camera";
             model.switchCamera();
             ASSERT_TRUE(t.waitUntil([&] { return t.cameraInput() == "front"; }));
             model.toggleCamera();
             ASSERT_TRUE(t.waitUntil([&] { return t.cameraInput().empty(); }));
             // Turning the camera off also forgets the chosen camera, so the next time it comes on
             // it is the back one again.
             EXPECT_FALSE(model.chosenCamera());
             model.toggleCamera();
             ASSERT_TRUE(t.waitUntil([&] { return t.cameraInput() == "back"; })) << "the switch is forgotten";
             model.switchCamera();
             ASSERT_TRUE(t.waitUntil([&] { return t.cameraInput() == "front"; }));
             // Recording starts only once the video connection is active and a frame has arrived,
             // so recording.mov has a picture.
             ASSERT_TRUE(t.waitUntil([&] { return t.videoConnectionActive(); }));
             ASSERT_TRUE(t.waitUntil([&] { return model.captureSession()->latestVideoFrame() != nullptr; }));

             recordAndStop(t, 1500ms);
             ASSERT_TRUE(t.liveUntil([&] { return t.is(Case::ready); }));
             // The camera is switched off after the recording, and shouldRestoreCamera remembers
             // that it was on.
             EXPECT_FALSE(model.isCameraOn().get()) << "off after every recording";
             ASSERT_TRUE(t.waitUntil([&] { return t.cameraInput().empty(); }));
             EXPECT_TRUE(model.shouldRestoreCamera().get());
             EXPECT_TRUE(hasVideo(t.document("recording.mov"))) << "recorded with the camera";

             // The reset turns the camera back on with the front camera chosen before the run. The
             // reset also deletes the run's files, so Documents ends empty.
             t.awaitVoid(model.reset());  // the back button
             EXPECT_TRUE(model.isCameraOn().get());
             ASSERT_TRUE(t.waitUntil([&] { return t.cameraInput() == "front"; }));
         },
         {"idle", "recording", "processing", "ready", "idle"},
         {"TranslationCameraEnabled", "TranslationCameraPermissionGranted",
          "TranslationCameraModeChanged(new_camera_mode=front)", "TranslationCameraDisabled",
          "TranslationCameraEnabled", "TranslationCameraModeChanged(new_camera_mode=front)",
          "TranslationRecordingStarted(camera=front,mode=human-cat)",
          "TranslationRecordingCompleted(camera=front,mode=human-cat)"},
         {}},

        // A reset while the first result's compositions wait at a gate cancels them: released,
        // they write nothing, and the next run's movies are made as if they never were.
        {"ResetDuringProcessingLeavesTheNextRunAlone", TM::pet, "grant", Microphone::silence,
         [](AdvancedTranslationTest& t) {
             // The gate holds the first run's compositions while a reset is spawned.
             ComposerGate gate(t.model());
             recordAndStop(t, 1500ms);
             ASSERT_TRUE(t.waitUntil([&] { return gate.reached(); }));
             EXPECT_TRUE(t.is(Case::processing));
             // Processing shows progress above zero, and the second run has to start again from
             // zero.
             EXPECT_GT(t.model().recordingProgress().get(), 0);
             bool reset = false;
             {
                 // The reset waits at the recorder, so it deletes nothing before the compositions
                 // had their chance to run.
                 ActorHold recorder(*t.model().recorder());
                 // The hold on the recorder keeps the reset waiting after it logs "Resetting
                 // translator", and meanwhile the compositions are set free.
                 asio::co_spawn(concurrency::MainActor::shared().executor(), t.model().reset(),
                                [&reset](std::exception_ptr) { reset = true; });
                 ASSERT_TRUE(t.waitUntil([&] { return t.count("Translation", "Resetting translator") == 1; }));
                 gate.release();
                 ASSERT_TRUE(t.waitUntil([] { return concurrency::ExitGuard::held() == 0; }));
                 // The compositions end with no "Done!", so the reset cancelled them before they
                 // could write a movie.
                 EXPECT_EQ(t.count("MovieComposer", "Done!"), 0u) << "the compositions ran on after the reset";
             }
             // The recorder's hold ended with the block above, so the reset can now finish.
             ASSERT_TRUE(t.waitUntil([&] { return reset; }));
             EXPECT_TRUE(t.is(Case::idle));
             EXPECT_TRUE(t.documents().empty()) << "no movie, whole or partial, of the first run";

             t.model().start();
             // The progress ring reads zero right after start(), before any timer tick.
             EXPECT_EQ(t.model().recordingProgress().get(), 0) << "the ring starts empty";
             ASSERT_TRUE(t.waitUntil([&] { return t.recorderStarted(); }));
             t.live(1500ms);
             t.model().stopPressed();
             ASSERT_TRUE(t.liveUntil([&] { return t.is(Case::ready); }));
             expectReadyAndPlaying(t);
             // Only the second run set the ready state.
             EXPECT_EQ(t.count("Translation", "Setting ready state"), 1u);
         },
         {"idle", "recording", "processing", "idle", "recording", "processing", "ready"},
         {kStarted + "human-cat)", "TranslationRecordingCompleted(camera=off,mode=human-cat)",
          kStarted + "human-cat)", "TranslationRecordingCompleted(camera=off,mode=human-cat)"},
         kAllFiles},

        // The result movies cannot be made (a folder with something in it where the in-app
        // movie goes): the video popup and "TranslationRecordingFailed".
        {"ProcessingFailureShowsTheVideoError", TM::pet, "grant", Microphone::silence,
         [](AdvancedTranslationTest& t) {
             // A folder holding a file sits at the in-app movie's path, so the movie cannot be
             // written there.
             std::filesystem::create_directories(t.document("translation-ui.mov"));
             std::ofstream(t.document("translation-ui.mov") / "kept") << "kept";
             recordAndStop(t, 1500ms);
             ASSERT_TRUE(t.waitUntil([&] { return t.is(Case::error); }));
             EXPECT_EQ(t.model().state()->appError()->message(), "Sorry, I could not make the video");
             const auto failed = t.events().last("TranslationRecordingFailed");
             ASSERT_TRUE(failed);
             // The failure event's reason names the blocked path.
             EXPECT_NE(text(failed->analyticsParams->at("reason")).find("translation-ui.mov"), std::string::npos);
             // The composer never reached its track setup, so the failure came before the
             // composition began.
             EXPECT_EQ(t.count("MovieComposer", "Creating composition tracks"), 0u);
         },
         {"idle", "recording", "processing", "error(avFoundation(\"Sorry, I could not make the video\"))"},
         {kStarted + "human-cat)", "TranslationRecordingCompleted(camera=off,mode=human-cat)",
          "TranslationRecordingFailed(camera=off,mode=human-cat)"},
         {"recording.mov", "translation-ui.mov"}},

        // The recording cannot start (a folder with something in it where it goes): the
        // recognizer, started already, closes its microphone again.
        {"StartFailingAtTheRecordingClosesTheRecognizer", TM::human, "grant", Microphone::speech,
         [](AdvancedTranslationTest& t) {
             // The same block, this time at the recording's path. The recognizer has already
             // started when the recording fails, and it must close its microphone again.
             std::filesystem::create_directories(t.document("recording.mov"));
             std::ofstream(t.document("recording.mov") / "kept") << "kept";
             t.model().start();
             ASSERT_TRUE(t.waitUntil([&] { return t.is(Case::error) && t.microphoneClosed(); }));
             EXPECT_EQ(t.count("HumanRecognizer", "Started"), 1u);
             EXPECT_EQ(t.count("MediaRecorder", "Starting media record"), 0u);
         },
         {"idle", "recording", "error(avFoundation(\"Speech recognition is not available\"))"},
         {kStarted + "cat-human)"},
         {"recording.mov"}},

        // Pet mode with a vocabulary without a phrase: nothing to say, the recognition popup.
        {"PetModeWithAnEmptyVocabulary", TM::pet, "grant", Microphone::silence,
         [](AdvancedTranslationTest& t) {
             // A silent pet run with an empty vocabulary ends in the recognition popup once the
             // recorder has stopped.
             recordAndStop(t, 1500ms);
             ASSERT_TRUE(t.waitUntil([&] { return t.is(Case::error) && !t.recorderStarted(); }));
             EXPECT_EQ(t.count("PetRecognizer", "The vocabulary is empty"), 1u);
         },
         {"idle", "recording", "error(recognition)"},
         {kStarted + "human-cat)"},
         {"recording.mov"},
         Vocabulary::empty},

        // A stop at exactly one second keeps the run; a second stop does nothing, and neither
        // does a cancel once the result shows.
        {"PetStopAtExactlyOneSecondIsKept", TM::pet, "grant", Microphone::silence,
         [](AdvancedTranslationTest& t) {
             // Exactly one second of virtual time satisfies the one-second rule.
             t.model().start();
             ASSERT_TRUE(t.waitUntil([&] { return t.recorderStarted(); }));
             t.advance(1s);
             t.model().stopPressed();
             // The second stop is ignored, so "Stopping translator" is logged once.
             t.model().stopPressed();
             ASSERT_TRUE(t.liveUntil([&] { return t.is(Case::ready); }));
             EXPECT_FALSE(t.model().isCancelled());
             EXPECT_EQ(t.count("Translation", "Stopping translator"), 1u);
             // A cancel while the result shows leaves the state at ready.
             t.model().cancel();
             concurrency::MainActor::shared().runUntilIdle();
             EXPECT_TRUE(t.is(Case::ready));
             EXPECT_EQ(t.count("Translation", "Cancelling translation"), 0u);
         },
         {"idle", "recording", "processing", "ready"},
         {kStarted + "human-cat)", "TranslationRecordingCompleted(camera=off,mode=human-cat)"},
         kAllFiles},

        {"CancelWhileIdleDoesNothing", TM::human, "grant", Microphone::silence,
         [](AdvancedTranslationTest& t) {
             // A cancel with nothing under way logs nothing and does not mark the model as
             // cancelled.
             t.model().cancel();
             concurrency::MainActor::shared().runUntilIdle();
             EXPECT_EQ(t.count("Translation", "Cancelling translation"), 0u);
             EXPECT_FALSE(t.model().isCancelled());
         },
         {"idle"},
         {},
         {}},

        // A camera that cannot be used during a recording: the popup ends the run under it, so
        // the stop that follows brings no result over it.
        {"CameraErrorDuringARecordingEndsTheRun", TM::pet, "camera=deny,microphone=grant,speech=grant",
         Microphone::silence,
         [](AdvancedTranslationTest& t) {
             // Turning the denied camera on after 1.5 s of recording ends the run under the popup.
             t.model().start();
             ASSERT_TRUE(t.waitUntil([&] { return t.recorderStarted(); }));
             t.live(1500ms);
             t.model().toggleCamera();
             ASSERT_TRUE(t.waitUntil([&] { return t.is(Case::error); }));
             ASSERT_TRUE(t.waitUntil([&] { return !t.recorderStarted(); })) << "the recording goes on";
             // The stop pressed under the popup logs no "Stopping translator", and the state stays
             // error.
             t.model().stopPressed();
             concurrency::MainActor::shared().runUntilIdle();
             EXPECT_EQ(t.count("Translation", "Stopping translator"), 0u);
             EXPECT_TRUE(t.is(Case::error));
             t.post(NotificationName::permissionWarningClosed);
             ASSERT_TRUE(t.waitUntil([&] { return t.is(Case::idle); }));
         },
         {"idle", "recording", "error(cameraPermission)", "idle"},
         {kStarted + "human-cat)", "TranslationCameraEnabled", "TranslationCameraPermissionRestricted"},
         {}},

        // A popup's button pressed twice resets twice: the second reset, still under way when the
        // next run begins, leaves that run alone.
        {"AResetAskedForTwiceLeavesTheNextRunAlone", TM::pet, "camera=deny,microphone=grant,speech=grant",
         Microphone::silence,
         [](AdvancedTranslationTest& t) {
             // The first popup closes normally, and its reset brings back idle.
             t.model().toggleCamera();
             ASSERT_TRUE(t.waitUntil([&] { return t.is(Case::error); }));
             t.post(NotificationName::permissionWarningClosed);
             ASSERT_TRUE(t.waitUntil([&] { return t.is(Case::idle); }));
             {
                 // The second press's reset waits at the recorder while the next run begins.
                 ActorHold recorder(*t.model().recorder());
                 t.post(NotificationName::permissionWarningClosed);
                 ASSERT_TRUE(t.waitUntil([&] { return t.count("Translation", "Resetting translator") == 2; }));
                 t.model().start();
                 ASSERT_TRUE(t.waitUntil([&] { return t.is(Case::recording); }));
             }
             // Once the hold ends, the pending reset does not touch the new run, which records,
             // stops and reaches ready.
             ASSERT_TRUE(t.waitUntil([&] { return t.recorderStarted(); }));
             t.live(1500ms);
             EXPECT_TRUE(t.is(Case::recording));
             EXPECT_TRUE(t.model().isStartButtonDisabled().get());
             t.model().stopPressed();
             ASSERT_TRUE(t.liveUntil([&] { return t.is(Case::ready); }));
             expectReadyAndPlaying(t);
         },
         {"idle", "error(cameraPermission)", "idle", "recording", "processing", "ready"},
         {"TranslationCameraEnabled", "TranslationCameraPermissionRestricted", kStarted + "human-cat)",
          "TranslationRecordingCompleted(camera=off,mode=human-cat)"},
         kAllFiles},
    };
}

// Each row's permissions, microphone and vocabulary reach the base constructor through GetParam,
// which gtest allows inside a parameterised fixture's constructor.
class AdvancedTranslationRunTest : public AdvancedTranslationTest, public ::testing::WithParamInterface<Row> {
protected:
    AdvancedTranslationRunTest()
        : AdvancedTranslationTest(GetParam().permissions, GetParam().microphone, GetParam().vocabulary) {}
};

TEST_P(AdvancedTranslationRunTest, PassesThroughItsStates) {
    const Row& row = GetParam();
    // The event count is taken after setMode, so the mode change's event is not in the row's list.
    if (row.mode != TranslationMode::human) model().setMode(row.mode);
    const auto before = events().all().size();
    row.script(*this);
    // An ASSERT inside the script returns only from the lambda, so the row's comparisons are
    // skipped after a fatal failure.
    if (HasFatalFailure()) return;

    auto sent = events().described();
    // Only the events sent during the script are compared, in described() form.
    sent.erase(sent.begin(), sent.begin() + static_cast<std::ptrdiff_t>(before));
    EXPECT_EQ(states(), row.states);
    EXPECT_EQ(sent, row.events);
    EXPECT_EQ(documents(), row.files);
    // Neither the recording nor the microphone is left on.
    if (hasModel()) {
        EXPECT_FALSE(await(model().recorder()->isRecording()));
        EXPECT_FALSE(model().isRecording().get());
    }
    EXPECT_TRUE(microphoneClosed());
}

// Each row becomes its own test, named after Row::name.
INSTANTIATE_TEST_SUITE_P(EventSequences, AdvancedTranslationRunTest, ::testing::ValuesIn(rows()),
                         [](const ::testing::TestParamInfo<Row>& info) { return info.param.name; });

}  // namespace
}  // namespace quimbel
