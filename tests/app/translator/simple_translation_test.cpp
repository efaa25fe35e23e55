// The basic workflow's model driven through sequences of events on virtual time, with the real
// audio-only recorder on a lavfi microphone: the states it goes through, the events it sends,
// what the recorder was asked and the files it leaves.
#include "translator/simple_translation.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/notification_names.hpp"
#include "concurrency/main_actor.hpp"
#include "concurrency/task.hpp"
#include "foundation/logger.hpp"
#include "foundation/notification_center.hpp"
#include "playback_fixtures.hpp"
#include "simple_translation_fixtures.hpp"

namespace quimbel {
namespace {

using namespace std::chrono_literals;
using namespace simple_translation_test;
using Case = SimpleTranslationState::Case;
using ::testing::Contains;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::Not;

// Calls playback_test::useDiskAudio once, during this file's static initialization and so before
// any test body runs; the function-local static keeps its result alive for the whole run.
const auto* const diskAudio = [] {
    static const auto file = playback_test::useDiskAudio();
    return &file;
}();

// Gives each Case a name so that EXPECT_EQ failures print readable states rather than numbers. The
// "?" after the switch covers a value outside the listed cases, which an enum class variable can
// still hold.
const char* caseName(Case value) {
    switch (value) {
        case Case::error: return "error";
        case Case::ready: return "ready";
        case Case::idle: return "idle";
        case Case::recording: return "recording";
        case Case::processing: return "processing";
    }
    return "?";
}

// Lets a caller poll for the end of a coroutine: the flag is set only after `work` has run to its
// end, so a poll on `done` returns false until then.
asio::awaitable<void> flagging(asio::awaitable<void> work, bool* done) {
    co_await std::move(work);
    *done = true;
}

// Awaits `work` in a task on the main actor, which the test drives meanwhile.
void runOnMainActor(asio::awaitable<void> work) {
    // `done` lives on this stack frame, and the assertion below drives the main actor until the
    // spawned task sets it.
    bool done = false;
    concurrency::spawn(concurrency::MainActor::shared().executor(), flagging(std::move(work), &done));
    ASSERT_TRUE(testing::runMainActorUntil([&] { return done; }));
}

// What a bundle holds besides the normal catalogue, sound and vocabulary.
enum class Bundle { normal, emptyCatalogue, noTranslatorEntry, missingSound, unreadableSound, emptyVocabulary };

// Only overwrites files in the bundle that the environment already wrote; Bundle::normal leaves
// them alone. For example, missingSound points the translator entry at "meow_nowhere.wav", which
// is never copied, and unreadableSound writes a text file under a .wav name.
void prepare(BasicWorkflowEnvironment& env, Bundle bundle) {
    const auto folder = env.home.bundle();
    switch (bundle) {
        case Bundle::normal: break;
        case Bundle::emptyCatalogue: writeFile(folder / "registry.json", catalogue({})); break;
        case Bundle::noTranslatorEntry: writeFile(folder / "registry.json", catalogue({{"meow_happy.wav", false}})); break;
        case Bundle::missingSound: writeFile(folder / "registry.json", catalogue({{"meow_nowhere.wav", true}})); break;
        case Bundle::unreadableSound:
            writeFile(folder / "meow_broken.wav", "not a sound");
            writeFile(folder / "registry.json", catalogue({{"meow_broken.wav", true}}));
            break;
        case Bundle::emptyVocabulary: writeFile(folder / "vocabulary.json", "[]"); break;
    }
}

// One model and what it did: every state it published, the recorder's log lines.
class Driver {
    BasicWorkflowEnvironment& env_;
    // Holds the state sink and any sink that "tap-at-limit" adds, so each lives as long as this
    // Driver.
    concurrency::CancellableSet subscriptions_;

public:
    // Members are initialized in declaration order, so `log` is built before `model`. The sink
    // records every state the model publishes into `seen`, which sawProcessing reads afterwards.
    explicit Driver(BasicWorkflowEnvironment& env) : env_(env), model(SimpleTranslation::make()) {
        model->state().publisher().sink([this](const SimpleTranslationState& state) { seen.push_back(state.value()); })
            .store(subscriptions_);
    }

    // Steps: "start", "stop", "stop+stop" (two stops in one turn), "reset", "play";
    // "+S" moves virtual time S seconds; "~S" lets S real seconds pass (the recorder records);
    // "answer" moves virtual time past the longest pause and waits for the answer;
    // "cancel-recorder" cancels the recording behind the model's back; "tap-at-limit" arranges a
    // tap on stop in the same turn as the tick that reaches 30 seconds; "expect-recording".
    void run(const std::string& step) {
        // Tags any failure inside this step with the step's text.
        SCOPED_TRACE(step);
        if (step == "start") {
            model->start();
            // The wait's result is not checked, so a start that neither records nor fails within
            // 10 s shows up later as a wrong final state.
            testing::runMainActorUntil([this] { return isAny({Case::recording, Case::error}); }, 10s);
        } else if (step == "stop" || step == "stop+stop") {
            model->stop();
            // The second stop is issued before the main actor runs again, so both stops land in
            // the same turn.
            if (step == "stop+stop") model->stop();
            testing::runMainActorUntil([this] { return !isAny({Case::recording}); }, 10s);
        } else if (step == "reset") {
            model->reset();
        } else if (step == "play") {
            model->play();
        } else if (step[0] == '+') {
            // Parses decimal seconds and moves only virtual time, so "+0.5" fires the model's
            // timers up to 500 ms later without letting the real microphone capture anything.
            env_.clock->advance(std::chrono::duration_cast<concurrency::Duration>(
                std::chrono::duration<double>(std::stod(step.substr(1)))));
        } else if (step[0] == '~') {
            // Runs the main actor for real time so the lavfi sine source feeds the recorder; pet
            // rows use "~1.2" to give it real audio before virtual time reaches the recording's
            // length.
            testing::runMainActorFor(std::chrono::duration_cast<concurrency::Duration>(
                std::chrono::duration<double>(std::stod(step.substr(1)))));
        } else if (step == "answer") {
            // A stop that the tick made may still wait for the recorder.
            testing::runMainActorUntil([this] { return !isAny({Case::recording}); }, 10s);
            // Three virtual seconds cover the longest pause before an answer, since the pause is
            // 1, 2 or 3 whole seconds.
            env_.clock->advance(3s);
            testing::runMainActorUntil([this] { return !isAny({Case::processing}); }, 10s);
        } else if (step == "cancel-recorder") {
            // Cancels through the recorder itself rather than the model, and waits on the main
            // actor until the cancel has completed.
            runOnMainActor(model->recorder()->cancelSimpleRecorder());
        } else if (step == "tap-at-limit") {
            // The sink captures the model weakly so that the stored subscription does not hold it.
            // The stop fires from within the publication of the tick whose progress reaches 100
            // percent, that is, in the same turn as the 30-second tick.
            std::weak_ptr<SimpleTranslation> weak = model;
            model->recordingProgress()
                .publisher()
                .sink([weak](double progress) {
                    if (auto shown = weak.lock(); shown && progress >= 100) shown->stop();
                })
                .store(subscriptions_);
        } else if (step == "expect-recording") {
            // States are compared by name so that a failure prints which state the model was in.
            EXPECT_EQ(caseName(model->state()->value()), std::string("recording"));
        } else {
            FAIL() << "unknown step";
        }
    }

    // True when the current state is any one of `cases`; an empty list gives false.
    bool isAny(std::initializer_list<Case> cases) const {
        for (Case value : cases) {
            if (model->state()->is(value)) return true;
        }
        return false;
    }
    // Searches every published state, not just the last one, so a run that passed through
    // processing and then ended in error still counts.
    bool sawProcessing() const { return std::find(seen.begin(), seen.end(), Case::processing) != seen.end(); }
    // Only the log lines recorded under the "PrimitiveMediaRecorder" category count as the
    // recorder's.
    std::vector<std::string> recorderLines() const { return log.messages("PrimitiveMediaRecorder"); }
    // Counts exact "Stop recording" lines. For example, the row that resets while recording
    // expects 2: one from the reset's cancel and one from the second run's stop.
    std::size_t recorderStops() const {
        const auto lines = recorderLines();
        return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), "Stop recording"));
    }

    foundation::LogCapture log;
    std::shared_ptr<SimpleTranslation> model;
    std::vector<Case> seen;
};

struct Sequence {
    const char* name;
    TranslationMode mode;
    std::vector<std::string> steps;
    // `final` and `error` are checked against the last published state; `error` is checked only
    // when set.
    Case final;
    std::optional<AppError> error;
    bool processing;  // whether the run went through processing
    std::vector<std::string> events;
    std::size_t recorderStops;  // "Stop recording" lines of the recorder: its stops and cancels
    // The defaults let most rows end their initializer after recorderStops.
    Bundle bundle = Bundle::normal;
    sys::PermissionPolicy permissions = sys::PermissionPolicy::grant;
    std::optional<std::string> phrase;  // of a text answer
};

// gtest uses this to print a failing parameter by its row name instead of its bytes.
void PrintTo(const Sequence& sequence, std::ostream* out) { *out << sequence.name; }

const char* const started = "TranslationRecordingStarted";
const char* const pausePressed = "TranslationPausePressed";
const char* const playPressed = "TranslationPlayPressed";
constexpr auto human = TranslationMode::human;
constexpr auto pet = TranslationMode::pet;

const Sequence sequences[] = {
    // The recording's length decides between abandoning and answering.
    {"pet stop at 0.5 s: idle, the recorder cancelled, no answer", pet, {"start", "+0.5", "stop", "+5"}, Case::idle,
     std::nullopt, false, {started}, 1},
    {"human stop at 0.5 s: idle without a recorder", human, {"start", "+0.5", "stop", "+5"}, Case::idle, std::nullopt,
     false, {started}, 0},
    {"pet stop at 1.0 s: the phrase over the recording", pet, {"start", "~1.2", "+1.0", "stop", "answer"}, Case::ready,
     std::nullopt, true, {started}, 1, Bundle::normal, sys::PermissionPolicy::grant, "Feed me"},
    {"human stop at 1.0 s: the catalogue's sound", human, {"start", "+1.0", "stop", "answer"}, Case::ready,
     std::nullopt, true, {started}, 0},
    {"human: the tick at 30 s stops", human, {"start", "+30", "answer"}, Case::ready, std::nullopt, true, {started}, 0},
    {"pet: the tick at 30 s stops the recorder", pet, {"start", "~1.2", "+30", "answer"}, Case::ready, std::nullopt,
     true, {started}, 1},
    // Failures of the recording.
    {"pet, microphone refused: error without a start event", pet, {"start", "+2"}, Case::error,
     AppError::micPermission(), false, {}, 0, Bundle::normal, sys::PermissionPolicy::deny},
    {"human, microphone refused: nothing asked", human, {"start", "+1", "stop", "answer"}, Case::ready, std::nullopt,
     true, {started}, 0, Bundle::normal, sys::PermissionPolicy::deny},
    {"pet: a recording the recorder reports cancelled", pet, {"start", "~0.5", "+1", "cancel-recorder", "stop", "answer"},
     Case::error, AppError::recognition(), true, {started}, 2},
    // No run ends stuck behind the processing card.
    {"human, empty catalogue", human, {"start", "+1", "stop", "answer"}, Case::error, AppError::recognition(), true,
     {started}, 0, Bundle::emptyCatalogue},
    {"human, no entry for the translator", human, {"start", "+1", "stop", "answer"}, Case::error,
     AppError::recognition(), true, {started}, 0, Bundle::noTranslatorEntry},
    {"human, the entry's sound missing", human, {"start", "+1", "stop", "answer"}, Case::error, AppError::recognition(),
     true, {started}, 0, Bundle::missingSound},
    {"pet, empty vocabulary", pet, {"start", "~1.2", "+1", "stop", "answer"}, Case::error, AppError::recognition(), true,
     {started}, 1, Bundle::emptyVocabulary},
    // A double stop stops once.
    {"pet: two stops in one turn", pet, {"start", "~1.2", "+1", "stop+stop", "answer"}, Case::ready, std::nullopt, true,
     {started}, 1},
    {"pet: a tap in the turn of the 30-second tick", pet, {"start", "~1.2", "tap-at-limit", "+30", "answer"},
     Case::ready, std::nullopt, true, {started}, 1},
    // An answer belongs to its run.
    {"human: a reset during the pause drops the answer", human, {"start", "+1", "stop", "reset", "+3"}, Case::idle,
     std::nullopt, true, {started, pausePressed}, 0},
    {"pet: the answer of a reset run never lands in the next one", pet,
     {"start", "~1.2", "+1", "stop", "reset", "start", "~1.2", "+3", "expect-recording", "stop", "answer"}, Case::ready,
     std::nullopt, true, {started, pausePressed, started}, 2},
    {"pet: a reset while recording cancels the recorder, so the next start finds it free", pet,
     {"start", "~0.5", "reset", "~0.3", "start", "~1.2", "+1", "stop", "answer"}, Case::ready, std::nullopt, true,
     {started, pausePressed, started}, 2},
    // A failed playback does not claim to play.
    {"human, an unreadable sound: ready, not playing", human, {"start", "+1", "stop", "answer", "play"}, Case::ready,
     std::nullopt, true, {started, playPressed}, 0, Bundle::unreadableSound},
};

// A fixture with no setup of its own; each row builds its own environment in the test body.
class SimpleTranslationSequences : public ::testing::TestWithParam<Sequence> {};

TEST_P(SimpleTranslationSequences, EndWhereTheyShould) {
    const Sequence& test = GetParam();
    // The environment comes first so that the shared services, the random source and the clock are
    // registered before SimpleTranslation::make runs. prepare also runs before the model exists,
    // so anything the model reads from the bundle is already altered.
    BasicWorkflowEnvironment env(test.permissions);
    prepare(env, test.bundle);
    Driver driver(env);
    driver.model->setMode(test.mode);
    // Clears the TranslationModeChanged event that setMode sends, so `events` holds only what the
    // steps cause.
    env.events->clear();

    for (const auto& step : test.steps) driver.run(step);

    const auto& state = driver.model->state().get();
    EXPECT_EQ(caseName(state.value()), std::string(caseName(test.final)));
    if (test.error) {
        // A row that names an error needs the state to carry one; the assertion stops the test
        // before dereferencing a null.
        ASSERT_NE(state.appError(), nullptr);
        EXPECT_EQ(*state.appError(), *test.error);
    }
    EXPECT_EQ(driver.sawProcessing(), test.processing);
    EXPECT_THAT(env.events->names(), ElementsAreArray(test.events));
    EXPECT_EQ(driver.recorderStops(), test.recorderStops);
    // Rows that cancel the recorder behind the model's back are exempt from the check that no stop
    // reached an already stopped recorder.
    const bool cancelledBehindItsBack =
        std::find(test.steps.begin(), test.steps.end(), "cancel-recorder") != test.steps.end();
    if (!cancelledBehindItsBack) {
        EXPECT_THAT(driver.recorderLines(), Not(Contains("Session is not running")))
            << "no stop reached a recorder that had stopped already";
    }
    // In human mode the recorder must log nothing at all, not even a start.
    if (test.mode == human) EXPECT_THAT(driver.recorderLines(), ::testing::IsEmpty()) << "nothing asks for the microphone";
    // A ready pet run answers with a phrase over its own recording, which must exist at
    // recordingFile and be ready to play. A ready human run answers with a catalogue entry marked
    // for the translator.
    if (test.final == Case::ready) {
        const auto* result = state.result();
        ASSERT_NE(result, nullptr);
        ASSERT_NE(driver.model->player(), nullptr);
        if (test.mode == pet) {
            ASSERT_NE(result->textAnswer(), nullptr);
            EXPECT_EQ(result->textAnswer()->recording.path(), env.recordingFile());
            EXPECT_TRUE(std::filesystem::exists(env.recordingFile()));
            EXPECT_EQ(driver.model->player()->currentItem()->status(), media::PlayerItem::Status::readyToPlay)
                << "the recording can be played back";
            if (test.phrase) EXPECT_EQ(result->textAnswer()->phrase, *test.phrase);
        } else {
            ASSERT_NE(result->emojiEntry(), nullptr);
            EXPECT_TRUE(result->emojiEntry()->translator);
        }
    }
    // These last three checks hold for every row, error rows included.
    EXPECT_FALSE(driver.model->isPlaying().get()) << "nothing plays by itself, and a failed playback never claims to";
    EXPECT_EQ(driver.model->waveformPlaybackMode().get(), SimpleTranslation::pausedPlayback());
    EXPECT_FALSE(driver.model->recorder()->session()->isRunning()) << "no recording is left running";
}

INSTANTIATE_TEST_SUITE_P(Table, SimpleTranslationSequences, ::testing::ValuesIn(sequences),
                         [](const ::testing::TestParamInfo<Sequence>& info) {
                             // Builds a gtest-legal name from the row's index and its text, with
                             // each non-alphanumeric character turned into '_'. For example, row 0
                             // becomes "0_pet_stop_at_0_5_s__idle_..." and so stays unique even
                             // when two texts map to the same characters.
                             std::string name = std::to_string(info.index) + "_";
                             for (const char* c = info.param.name; *c; ++c) name += std::isalnum(*c) ? *c : '_';
                             return name;
                         });

// The pause between processing and the answer is a whole number of seconds, 1, 2 or 3, drawn
// uniformly.
TEST(SimpleTranslation, ThePauseBeforeTheAnswerIsOneTwoOrThreeWholeSeconds) {
    // The pause draws uniformly and takes the scripted index as it stands, so k gives a pause of
    // k+1 seconds; for example, k = 2 waits 3 s.
    for (std::uint64_t k : {0, 1, 2}) {
        SCOPED_TRACE(k);
        BasicWorkflowEnvironment env;
        Driver driver(env);
        driver.run("start");
        driver.run("+1");
        // Queued only after "start" and "+1", so no earlier draw consumes it; until then the empty
        // script answers 0.
        env.random->index(k);
        driver.run("stop");
        ASSERT_TRUE(driver.model->state()->is(Case::processing));
        // Checks both sides of the boundary. For k = 1, after 2 s minus 1 ms the model is still
        // processing, and the last millisecond makes it ready.
        env.clock->advance(std::chrono::seconds(k + 1) - 1ms);
        EXPECT_TRUE(driver.model->state()->is(Case::processing));
        env.clock->advance(1ms);
        EXPECT_TRUE(driver.model->state()->is(Case::ready));
    }
}

// The weighted choice: the first phrase whose running sum exceeds r, strictly; when the sum stays
// at or below r, a phrase drawn uniformly from the whole list. One model answers run after run.
TEST(SimpleTranslation, PetAnswersFollowTheWeightedChoice) {
    struct Draw {
        const char* vocabulary;
        double r;
        std::optional<std::uint64_t> uniform;
        const char* phrase;
    };
    const std::string weighted = vocabulary({{"first", 0.5}, {"second", 0.3}, {"third", 0.2}});
    const std::string short_ = vocabulary({{"first", 0.2}, {"second", 0.1}});
    // The weighted running sums are 0.5, 0.8 and 1.0. r = 0.4 picks "first"; r = 0.5 is not
    // strictly below 0.5, so "second" (0.8); r = 0.95 picks "third". The short list sums only to
    // 0.3, so r = 0.7 falls through to a uniform draw, where index 1 picks "second".
    const Draw draws[] = {
        {"weighted", 0.4, std::nullopt, "first"},  {"weighted", 0.5, std::nullopt, "second"},
        {"weighted", 0.6, std::nullopt, "second"}, {"weighted", 0.95, std::nullopt, "third"},
        {"short", 0.7, 1, "second"},               {"short", 0.7, 0, "first"},
    };
    for (const auto& draw : draws) {
        SCOPED_TRACE(std::string(draw.vocabulary) + " " + std::to_string(draw.r));
        BasicWorkflowEnvironment env;
        writeFile(env.home.bundle() / "vocabulary.json", std::string(draw.vocabulary) == "weighted" ? weighted : short_);
        Driver driver(env);
        driver.model->setMode(pet);
        for (const char* step : {"start", "~1.0", "+1"}) driver.run(step);
        // The script is consumed in the order of the draws: the pause's index, then r, then the
        // uniform index if the weighted choice falls through.
        env.random->index(0);  // the pause: 1 s
        env.random->unit(draw.r);
        if (draw.uniform) env.random->index(*draw.uniform);
        driver.run("stop");
        driver.run("answer");
        ASSERT_TRUE(driver.model->state()->is(Case::ready));
        EXPECT_EQ(driver.model->state()->result()->textAnswer()->phrase, draw.phrase);
    }
}

TEST(SimpleTranslation, ProgressModeEventsAndTheWaveform) {
    BasicWorkflowEnvironment env;
    Driver driver(env);
    auto& model = *driver.model;
    // The model starts in human mode, with the environment's single catalogue entry and its three
    // phrases.
    EXPECT_EQ(model.mode().get(), human);
    EXPECT_EQ(model.emojiRegistry().assets.size(), 1u);
    EXPECT_EQ(model.vocabulary().size(), 3u);

    // Every write of the mode is reported, also one that changes nothing.
    model.setMode(human);
    model.setMode(pet);
    model.setMode(pet);
    model.setMode(human);
    EXPECT_THAT(env.events->names(), ElementsAreArray({"TranslationModeChanged", "TranslationModeChanged",
                                                       "TranslationModeChanged", "TranslationModeChanged"}));
    // events[1] comes from the first switch to pet mode, which reports its new mode as
    // "human-cat".
    EXPECT_EQ(env.events->events()[1].analyticsParams->at("new_mode"), common::AnalyticsValue(std::string("human-cat")));
    env.events->clear();

    // play() outside ready only reports.
    model.play();
    // Outside ready, play only reports the press and starts nothing.
    EXPECT_THAT(env.events->names(), ElementsAreArray({playPressed}));
    EXPECT_FALSE(model.isPlaying().get());
    env.events->clear();

    // The progress: every 0.2 s, percent of 30 s, the waveform looping only while recording.
    driver.run("start");
    EXPECT_EQ(model.waveformPlaybackMode().get(), SimpleTranslation::loopedPlayback());
    driver.run("+3");
    // Progress is elapsed time as a percent of 30 s: 3 s gives 10. A further 0.1 s falls between
    // the 3.0 s tick and the 3.2 s tick, so the value stays 10.
    EXPECT_NEAR(model.recordingProgress().get(), 10, 1e-9);
    driver.run("+0.1");
    EXPECT_NEAR(model.recordingProgress().get(), 10, 1e-9) << "no tick between two";
    // 3 + 0.1 + 26.9 makes 30 s, so the limit tick takes the run into processing and pauses the
    // waveform.
    driver.run("+26.9");
    EXPECT_GE(model.recordingProgress().get(), 100);
    EXPECT_TRUE(model.state()->is(Case::processing));
    EXPECT_EQ(model.waveformPlaybackMode().get(), SimpleTranslation::pausedPlayback());
    driver.run("answer");
    ASSERT_TRUE(model.state()->is(Case::ready));

    // Playing and pausing the answer; the end of any item's playback pauses.
    model.play();
    EXPECT_TRUE(model.isPlaying().get());
    EXPECT_EQ(model.waveformPlaybackMode().get(), SimpleTranslation::loopedPlayback());
    // The model handles this notification on the main actor, so isPlaying changes only once the
    // actor has run until idle.
    foundation::NotificationCenter::defaultCenter().post(media::PlayerItem::didPlayToEndTimeNotification);
    EXPECT_TRUE(model.isPlaying().get()) << "the end of playback arrives on the main actor";
    concurrency::MainActor::shared().runUntilIdle();
    EXPECT_FALSE(model.isPlaying().get());
    EXPECT_EQ(model.waveformPlaybackMode().get(), SimpleTranslation::pausedPlayback());

    // Either popup notification resets; a reset keeps the mode and the progress.
    model.setMode(human);
    env.events->clear();
    // An error popup's dismissal resets even from ready: the player is dropped and a pause is
    // reported, but the last progress stays.
    foundation::NotificationCenter::defaultCenter().post(NotificationName::translatorErrorClosed);
    EXPECT_TRUE(model.state()->is(Case::idle));
    EXPECT_EQ(model.player(), nullptr);
    EXPECT_GE(model.recordingProgress().get(), 100);
    EXPECT_THAT(env.events->names(), ElementsAreArray({pausePressed}));
    driver.run("start");
    // Progress is not zeroed at start; the first tick at 0.2 s replaces it with 100 × 0.2 / 30,
    // about 0.667.
    EXPECT_GE(model.recordingProgress().get(), 100) << "until the first tick the last run's progress shows";
    driver.run("+0.2");
    EXPECT_NEAR(model.recordingProgress().get(), 100.0 * 0.2 / 30, 1e-9);
    // The permission popup's dismissal also resets the run, and the unchanged value after 5 more
    // virtual seconds shows its timer stopped.
    foundation::NotificationCenter::defaultCenter().post(NotificationName::permissionWarningClosed);
    EXPECT_TRUE(model.state()->is(Case::idle));
    const double progress = model.recordingProgress().get();
    driver.run("+5");
    EXPECT_EQ(model.recordingProgress().get(), progress) << "the reset ended the timer";
}

TEST(SimpleTranslation, EachStartDeletesTheLastRecordingAlsoInHumanMode) {
    BasicWorkflowEnvironment env;
    // The stale recording is written before the model exists, so only the start can have removed
    // it.
    std::filesystem::create_directories(env.recordingFile().parent_path());
    writeFile(env.recordingFile(), "an old recording");
    Driver driver(env);
    driver.run("start");
    EXPECT_FALSE(std::filesystem::exists(env.recordingFile()));
    EXPECT_TRUE(driver.recorderLines().empty()) << "human mode never calls the recorder";
}

// The screen and its model go (the translator tab is switched away) in each phase of a run: the
// model is freed at once, a recording it left is cancelled, and nothing answers or plays later.
TEST(SimpleTranslation, AModelThatIsGoneNeverAnswers) {
    struct Phase {
        const char* name;
        TranslationMode mode;
        std::vector<std::string> steps;
    };
    const Phase phases[] = {
        {"pet, recording", pet, {"start", "~0.5"}},
        {"pet, stopping", pet, {"start", "~1.2", "+1"}},
        {"pet, in the pause", pet, {"start", "~1.2", "+1", "stop"}},
        {"human, in the pause", human, {"start", "+1", "stop"}},
    };
    // One listener serves every phase; each phase measures from its own mark.
    playback_test::OutputListener listener;
    for (const auto& phase : phases) {
        SCOPED_TRACE(phase.name);
        BasicWorkflowEnvironment env;
        auto driver = std::make_unique<Driver>(env);
        driver->model->setMode(phase.mode);
        for (const auto& step : phase.steps) driver->run(step);
        // Issued after the steps so that, when the model goes, this stop is still waiting on the
        // recorder.
        if (std::string(phase.name) == "pet, stopping") driver->model->stop();  // the stop still waits on the recorder
        // The recorder is kept here so that its session can still be checked after the model is
        // freed.
        const auto recorder = driver->model->recorder();
        std::weak_ptr<SimpleTranslation> weak = driver->model;
        const auto heard = listener.mark();

        // Dropping the Driver's reference must free the model at once, so no pending task, timer
        // or sink may hold a strong pointer to it.
        driver->model.reset();
        EXPECT_TRUE(weak.expired()) << "nothing the run waits for keeps the model";
        // Both virtual and real time pass, so any timer or leftover recorder work would have had
        // its chance to run and be heard.
        env.clock->advance(5s);
        testing::runMainActorFor(500ms);
        EXPECT_FALSE(recorder->session()->isRunning());
        EXPECT_EQ(listener.soundSecondsSince(heard), 0.0);
        driver.reset();
    }
}

}  // namespace
}  // namespace quimbel
