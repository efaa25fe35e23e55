// The speech recognizer's own logic, with a scripted speech recognizer in place of
// PocketSphinx: the test plays the platform and sends the task reports itself. A lavfi source
// of silence stands for the microphone.
#include "ostrev/human_recognizer.hpp"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <mutex>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "await.hpp"
#include "foundation/logger.hpp"
#include "media/capture_device.hpp"
#include "media/microphone_permission_error.hpp"
#include "partials_seen.hpp"
#include "request_audio.hpp"
#include "scripted_speech.hpp"
#include "sys/permissions.hpp"

namespace {

using namespace std::chrono_literals;
using ostrev::HumanRecognizer;
using ostrev::HumanRecognizerError;
using speech::AuthorizationStatus;
using testing::ElementsAre;
using testing::IsEmpty;

// Polls the condition every 5 ms for up to 5 seconds. Returns true as soon as it holds, or false
// at the deadline.
bool eventually(const std::function<bool()>& condition) {
    for (auto deadline = std::chrono::steady_clock::now() + 5s; std::chrono::steady_clock::now() < deadline;
         std::this_thread::sleep_for(5ms))
        if (condition()) return true;
    return false;
}

// Awaits the final-result future and returns the HumanRecognizerError it fails with. A future that
// yields a value becomes a runtime_error, and any other exception type passes through.
HumanRecognizerError failureOf(const HumanRecognizer::FinalResult& future) {
    try {
        awaitResult(future.value());
    } catch (const HumanRecognizerError& error) {
        return error;
    }
    throw std::runtime_error("the future did not fail");
}

// Holds the thread that appends audio to a request (the audio engine's own, through the
// recognizer's tap) until the gate opens. It works through the hook a recognizer's task uses
// to hear of new audio.
class AudioGate : public std::enable_shared_from_this<AudioGate> {
public:
    // Installs the gate as the request audio's change hook, under that audio's own mutex. The hook
    // keeps the gate alive through shared_from_this, so the gate must already be owned by a
    // shared_ptr.
    void closeOn(const speech::SpeechAudioBufferRecognitionRequest& request) {
        auto audio = speech::detail::RequestAccess::audio(request);
        std::lock_guard lock(audio->mutex);
        audio->onChange = [gate = shared_from_this()] { gate->pass(); };
    }
    // Waits up to 10 seconds for the first pass(). Returns false if the audio thread never reached
    // the gate.
    bool awaitHeld() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 10s, [this] { return held_; });
    }
    // Once opened, the gate stays open: every waiting pass() wakes, and any later pass() returns
    // at once.
    void open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }

private:
    // Runs on the audio-appending thread: it marks the gate held, wakes awaitHeld(), then blocks
    // that thread until open().
    void pass() {
        std::unique_lock lock(mutex_);
        held_ = true;
        changed_.notify_all();
        changed_.wait(lock, [this] { return open_; });
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    bool held_ = false;
    bool open_ = false;
};

class HumanRecognizerTest : public testing::Test {
protected:
    // Speech recognition starts granted and already answered, so no prompt is pending. The
    // microphone source is paced in real time, so audio arrives over time rather than all at once.
    void SetUp() override {
        std::filesystem::create_directories(directory);
        usePermissions(sys::PermissionPolicy::grant, true);
        ::setenv("QUIMBEL_MICROPHONE", "lavfi:anullsrc=r=16000:cl=mono", 1);
        media::CaptureDevice::setSourcePacing(media::SourcePacing::realTime);
    }
    void TearDown() override {
        // The dropping test leaves this pointer null, so only a surviving recognizer is
        // deactivated before the directory goes.
        if (recognizer) awaitResult(recognizer->deactivate());
        ::unsetenv("QUIMBEL_MICROPHONE");
        std::filesystem::remove_all(directory);
    }

    // A new permission store with `policy`; `answered` asks once, so the answer is known.
    void usePermissions(sys::PermissionPolicy policy, bool answered) {
        // Each call replaces the shared store with a new file in the test directory. Old answers
        // do not carry over within a test, and TearDown deletes the file.
        sys::PermissionStore::setShared(sys::PermissionStore(directory / "permissions.plist",
                                                             sys::PermissionPolicies(policy)));
        if (answered) awaitResult(sys::PermissionStore::shared().requestAccess(sys::PermissionKind::speechRecognition));
    }

    // Recognition unpacks into the final-result future and the publisher of partial transcripts.
    HumanRecognizer::Recognition start() { return awaitResult(recognizer->start(nullptr)); }

    // The platform's reports, as its queue would send them.
    void hypothesis(const std::shared_ptr<ScriptedTask>& task, const std::string& text) {
        recognizer->speechRecognitionTaskDidHypothesizeTranscription(task, speech::Transcription{text});
    }
    void finalResult(const std::shared_ptr<ScriptedTask>& task, const std::string& text) {
        recognizer->speechRecognitionTaskDidFinishRecognition(task, {speech::Transcription{text}, true});
    }
    void finish(const std::shared_ptr<ScriptedTask>& task, bool successfully = true) {
        recognizer->speechRecognitionTaskDidFinishSuccessfully(task, successfully);
    }

    std::vector<std::string> messages() { return log.messages("HumanRecognizer"); }

    std::filesystem::path directory =
        std::filesystem::temp_directory_path() /
        ("human-recognizer-" + std::to_string(::getpid()) + "-" +
         testing::UnitTest::GetInstance()->current_test_info()->name());
    // The scripted recognizer records each task it creates, so lastTask() gives the one the
    // recognizer's latest start made.
    std::shared_ptr<ScriptedRecognizer> speech = std::make_shared<ScriptedRecognizer>();
    std::shared_ptr<HumanRecognizer> recognizer = HumanRecognizer::make(speech);
    foundation::LogCapture log;
};

TEST_F(HumanRecognizerTest, AuthorisationIsAskedForOnlyWhenNotYetAnswered) {
    struct Case {
        const char* name;
        sys::PermissionPolicy policy;
        bool answered;
        std::optional<AuthorizationStatus> handed;  // what the handler receives, when it is called
        bool starts;
        std::vector<std::string> log;
    };
    // When the permission is already answered, the handler is never called. When it is unanswered,
    // the recognizer asks once and hands the answer over, logging "Permission granted" before
    // "Started". An already denied start fails without a log line.
    const std::vector<Case> cases = {
        {"already authorised", sys::PermissionPolicy::grant, true, std::nullopt, true, {"Started"}},
        {"already denied", sys::PermissionPolicy::deny, true, std::nullopt, false, {}},
        {"asked and granted", sys::PermissionPolicy::grant, false, AuthorizationStatus::authorized, true,
         {"Permission granted", "Started"}},
        {"asked and refused", sys::PermissionPolicy::deny, false, AuthorizationStatus::denied, false,
         {"No permission"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        usePermissions(c.policy, c.answered);
        log.clear();
        // The handler may run on another thread, so it and the later checks share this mutex.
        std::mutex mutex;
        std::vector<AuthorizationStatus> handed;
        auto handler = [&](AuthorizationStatus status) {
            std::lock_guard lock(mutex);
            handed.push_back(status);
            // The handler runs before the recognition starts.
            EXPECT_FALSE(log.contains("Started"));
        };
        if (c.starts) {
            EXPECT_NO_THROW(awaitResult(recognizer->start(handler)));
        } else {
            EXPECT_THROW(awaitResult(recognizer->start(handler)), HumanRecognizerError);
        }
        std::lock_guard lock(mutex);
        if (c.handed) {
            EXPECT_THAT(handed, ElementsAre(*c.handed));
        } else {
            EXPECT_THAT(handed, IsEmpty());
        }
        EXPECT_EQ(messages(), c.log);
    }
}

TEST_F(HumanRecognizerTest, PartialsArePublishedUntilTheFinalTranscriptWhichResolvesTheFuture) {
    auto [future, publisher] = start();
    PartialsSeen partials(publisher);
    auto task = speech->lastTask();
    log.clear();

    // The empty hypothesis is neither logged nor published.
    hypothesis(task, "go");
    hypothesis(task, "");
    hypothesis(task, "go forward");
    finalResult(task, "go forward ten meters");
    hypothesis(task, "go forward ten meters please");
    finalResult(task, "something else");
    finish(task);

    // Only hypotheses before the first final transcript are published. Later reports are still
    // logged, but the future keeps the first final transcript.
    EXPECT_THAT(partials.untilCompleted(), ElementsAre("go", "go forward"));
    EXPECT_TRUE(partials.finishedNormally());
    EXPECT_EQ(awaitResult(future.value()), "go forward ten meters");
    EXPECT_THAT(messages(), ElementsAre("Speech hypothesized: go", "Speech hypothesized: go forward",
                                        "Speeech recognized: go forward ten meters (final)",
                                        "Speech hypothesized: go forward ten meters please",
                                        "Speeech recognized: something else (final)", "Human recognizer finished"));
}

TEST_F(HumanRecognizerTest, WithoutAFinalTranscriptTheFinishFailsTheFutureAndEndsThePartials) {
    auto [future, publisher] = start();
    PartialsSeen partials(publisher);
    auto task = speech->lastTask();

    hypothesis(task, "go");
    // The unsuccessful finish then fails the future with the recognition error and completes the
    // partials normally.
    finalResult(task, "");  // an empty final transcript resolves nothing
    finish(task, false);

    EXPECT_EQ(failureOf(future), HumanRecognizerError::recognition);
    EXPECT_THAT(partials.untilCompleted(), ElementsAre("go"));
    EXPECT_TRUE(partials.finishedNormally());
    EXPECT_FALSE(log.contains("Speeech recognized: "));
}

TEST_F(HumanRecognizerTest, LateResultsOfAnEarlierTaskNeverReachTheNextRecognition) {
    auto [firstFuture, firstPublisher] = start();
    PartialsSeen first(firstPublisher);
    auto firstTask = speech->lastTask();
    // The stop ends the first task's audio, which marks it finished. The second start then
    // replaces the recognition.
    awaitResult(recognizer->stop());
    auto [secondFuture, secondPublisher] = start();
    PartialsSeen second(secondPublisher);
    auto secondTask = speech->lastTask();
    EXPECT_TRUE(firstTask->finished);

    // The first task still finishing (it was stopped, then its recognition replaced).
    hypothesis(firstTask, "old");
    finalResult(firstTask, "old words");
    finish(firstTask);
    hypothesis(secondTask, "new");
    finalResult(secondTask, "new words");
    finish(secondTask);

    // Reports of the first task are dropped, so only the second task's reach the second publisher
    // and future.
    EXPECT_THAT(second.untilCompleted(), ElementsAre("new"));
    EXPECT_EQ(awaitResult(secondFuture.value()), "new words");
    // The replaced recognition is never ended by the recognizer.
    EXPECT_FALSE(firstFuture.result().has_value());
    EXPECT_FALSE(first.completed());
    EXPECT_THAT(first.texts(), IsEmpty());
}

TEST_F(HumanRecognizerTest, ANewStartCancelsTheRunningTask) {
    start();
    auto running = speech->lastTask();
    start();
    // Only the replaced task is cancelled, not the one the second start created.
    EXPECT_TRUE(running->cancelled);
    EXPECT_FALSE(speech->lastTask()->cancelled);
}

// The reports reach the actor in the order they were sent: a finish sent right after the final
// transcript never fails a recognised sentence.
TEST_F(HumanRecognizerTest, TheFinishNeverOvertakesTheFinalTranscript) {
    // Thirty rounds, because a reordering of the two reports would only show up some of the time.
    // Each round sends the final transcript and the finish from one other thread, in that order.
    for (int round = 0; round < 30; ++round) {
        auto [future, publisher] = start();
        auto task = speech->lastTask();
        std::thread platform([&] {
            finalResult(task, "hello");
            finish(task);
        });
        platform.join();
        ASSERT_EQ(awaitResult(future.value()), "hello") << "round " << round;
    }
}

TEST_F(HumanRecognizerTest, StopEndsTheAudioOnlyWhileTheEngineRuns) {
    // With nothing running, stop() only logs "Stop", and a second call does the same.
    awaitResult(recognizer->stop());
    awaitResult(recognizer->stop());
    EXPECT_THAT(messages(), ElementsAre("Stop", "Stop"));

    start();
    auto task = speech->lastTask();
    log.clear();
    // While the engine runs, stop() ends the task's audio, so the task finishes without being
    // cancelled.
    awaitResult(recognizer->stop());
    EXPECT_TRUE(task->finished);
    EXPECT_FALSE(task->cancelled);
    EXPECT_THAT(messages(), ElementsAre("Stop"));

    // Stopping the engine before the recognition's audio was ended leaves the task alone.
    start();
    task = speech->lastTask();
    log.clear();
    // Deactivating logs that the audio session stops, so the stop after it finds no running engine
    // and leaves the task unfinished.
    awaitResult(recognizer->deactivate());
    awaitResult(recognizer->stop());
    EXPECT_FALSE(task->finished);
    EXPECT_THAT(messages(), ElementsAre("Stopping audio session", "Stop"));
}

TEST_F(HumanRecognizerTest, NoMicrophoneOrNoRecognizerFailsTheStartWithConfiguration) {
    struct Case {
        const char* name;
        std::function<void()> breakIt;
        std::function<void()> mendIt;
    };
    // Each case breaks one prerequisite of a start, then restores it for the next case.
    const std::vector<Case> cases = {
        {"no microphone", [] { ::setenv("QUIMBEL_MICROPHONE", "none", 1); },
         [] { ::setenv("QUIMBEL_MICROPHONE", "lavfi:anullsrc=r=16000:cl=mono", 1); }},
        {"no speech recognizer", [this] { speech->available = false; }, [this] { speech->available = true; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A recognition is started before breaking, to show that the failed start leaves it
        // untouched.
        auto [future, publisher] = start();
        PartialsSeen partials(publisher);
        auto task = speech->lastTask();

        c.breakIt();
        try {
            awaitResult(recognizer->start(nullptr));
            ADD_FAILURE() << "the start did not fail";
        } catch (const HumanRecognizerError& error) {
            EXPECT_EQ(error, HumanRecognizerError::configuration);
        }
        c.mendIt();

        // The earlier recognition's future and publisher are still the ones its task ends.
        finalResult(task, "still here");
        finish(task);
        EXPECT_EQ(awaitResult(future.value()), "still here");
        // No hypotheses were sent, so the publisher completes with nothing.
        EXPECT_TRUE(partials.untilCompleted().empty());
        // Stops the engine so the next case's start begins from the same state.
        awaitResult(recognizer->deactivate());
    }
}

// The microphone is asked for on its own: with speech recognition granted and the microphone
// refused, the start fails with the audio layer's error, so a caller can tell the two apart.
TEST_F(HumanRecognizerTest, ARefusedMicrophoneFailsTheStartWithTheAudioError) {
    ::setenv("QUIMBEL_HOME", directory.c_str(), 1);
    ::setenv("QUIMBEL_PERMISSIONS", "microphone=deny,speech=grant", 1);
    // The store is read from the environment variables, which are removed right after so that
    // later tests do not see them.
    sys::PermissionStore::setShared(sys::PermissionStore::fromEnvironment());
    ::unsetenv("QUIMBEL_PERMISSIONS");
    ::unsetenv("QUIMBEL_HOME");

    EXPECT_THROW(awaitResult(recognizer->start(nullptr)), media::MicrophonePermissionError);
    // Speech authorization stays authorized, and only its grant is logged, so the failure comes
    // from the microphone alone.
    EXPECT_EQ(speech::SpeechRecognizer::authorizationStatus(), AuthorizationStatus::authorized);
    EXPECT_THAT(messages(), ElementsAre("Permission granted"));
}

TEST_F(HumanRecognizerTest, ARecognizerThatBecomesUnavailableStopsTheRecognition) {
    start();
    auto task = speech->lastTask();
    auto delegate = speech->delegate();
    ASSERT_TRUE(delegate);
    // Reporting available changes nothing. Only the change to unavailable stops the recognition,
    // and eventually() waits for that, since it runs on the recognizer's own thread.
    delegate->speechRecognizerAvailabilityDidChange(true);
    delegate->speechRecognizerAvailabilityDidChange(false);
    EXPECT_TRUE(eventually([&] { return task->finished.load(); }));
    EXPECT_THAT(messages(), ElementsAre("Started", "Stop"));
}

// The microphone's thread may be busy (here held inside the tap) when the last reference goes:
// dropping the recognizer does not wait for it, and the thread ends by itself afterwards.
TEST_F(HumanRecognizerTest, DroppingAListeningRecognizerNeverWaitsForTheMicrophone) {
    auto gate = std::make_shared<AudioGate>();
    // Every request the recognizer creates gets the gate as its audio hook, so the first appended
    // buffer stops the audio thread there.
    speech->onRequest = [gate](const auto& request) { gate->closeOn(*request); };
    start();
    ASSERT_TRUE(gate->awaitHeld()) << "the microphone's thread reached the gate";
    // Waits until the test's pointer is the only reference, so that resetting it destroys the
    // recognizer.
    ASSERT_TRUE(eventually([&] { return recognizer.use_count() == 1; })) << "the test holds the last reference";

    std::weak_ptr<HumanRecognizer> dropped = recognizer;
    // The drop runs on another thread, so a wait inside it shows up as a timeout here rather than
    // a hung test.
    auto dropping = std::async(std::launch::async, [last = std::move(recognizer)]() mutable { last.reset(); });
    const bool returned = dropping.wait_for(5s) == std::future_status::ready;
    // The gate is opened either way, so the held audio thread can end and the async task can be
    // joined.
    gate->open();
    dropping.wait();
    EXPECT_TRUE(returned) << "dropping the recognizer waited for the microphone's thread";
    // The weak pointer confirms the recognizer was destroyed, not merely released by this thread.
    EXPECT_TRUE(dropped.expired());
}

}  // namespace
