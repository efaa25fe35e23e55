// The capture-session handler against real capture devices: lavfi graphs stand for the cameras
// and the microphone, a file that goes bad for a camera that fails while it runs.
#include "translator/capture_session_handler.hpp"

#include <algorithm>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <asio/co_spawn.hpp>
#include <gtest/gtest.h>

#include "analytics/analytics.hpp"
#include "app_test_support.hpp"
#include "capture_session_calls.hpp"
#include "concurrency/main_actor.hpp"
#include "foundation/logger.hpp"
#include "foundation/notification_center.hpp"
#include "media/capture_device.hpp"
#include "media/capture_error.hpp"
#include "media/capture_session.hpp"
#include "registry/registry.hpp"
#include "camera_fixtures.hpp"
#include "test_support.hpp"
#include "translator/app_error.hpp"

namespace quimbel {
namespace {

using namespace std::chrono_literals;
using foundation::testing::ScopedEnvironment;
using foundation::testing::TemporaryDirectory;
using media::CaptureDevicePosition;
using Position = media::CaptureDevicePosition;

// The two graphs differ in size, so the front and back inputs get distinct descriptions;
// kFrontInput and kBackInput are those exact descriptions, compared against log lines and
// cameraInput().
const std::string kFrontGraph = "testsrc2=size=160x120:rate=15";
const std::string kBackGraph = "testsrc2=size=96x64:rate=15";
const std::string kFrontInput = "<CaptureDeviceInput Front Camera [lavfi:" + kFrontGraph + "]>";
const std::string kBackInput = "<CaptureDeviceInput Back Camera [lavfi:" + kBackGraph + "]>";

// Keeps only each event's analytics name, so tests can check which permission events were sent;
// the mutex covers sends from threads other than the test's.
class EventNames final : public common::Analytics {
public:
    asio::awaitable<void> setDebug(bool) override { co_return; }
    void send(const common::AnalyticsEvent& event) override {
        std::lock_guard lock(mutex_);
        names_.push_back(event.analyticsName);
    }
    std::vector<std::string> names() const {
        std::lock_guard lock(mutex_);
        return names_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> names_;
};

// Runs `work` as a task of the main actor and drives the main actor until it ends.
void awaitOnMain(asio::awaitable<void> work) {
    // The completion handler keeps any exception and sets done, which runMainActorUntil polls
    // while driving the main actor, for at most 30 seconds.
    bool done = false;
    std::exception_ptr error;
    asio::co_spawn(concurrency::MainActor::shared().executor(), std::move(work), [&](std::exception_ptr failure) {
        error = failure;
        done = true;
    });
    // ASSERT_TRUE returns from this void function on failure, so a call that never ends is
    // reported and nothing is rethrown.
    ASSERT_TRUE(testing::runMainActorUntil([&] { return done; }, 30s)) << "the call did not end";
    // Rethrowing hands the call's own exception to appErrorOf or to gtest.
    if (error) std::rethrow_exception(error);
}

// The AppError a call ended with; none when it ended without one.
std::optional<AppError> appErrorOf(asio::awaitable<void> work) {
    // Only AppError is caught; any other exception leaves the test and gtest reports it as a
    // failure.
    try {
        awaitOnMain(std::move(work));
    } catch (const AppError& error) {
        return error;
    }
    return std::nullopt;
}

class CaptureSessionHandlerTest : public ::testing::Test {
protected:
    // Permissions are granted by default; DeniedCaptureSessionHandlerTest passes ask so that each
    // test's prompt handler decides.
    explicit CaptureSessionHandlerTest(sys::PermissionPolicy permissions = sys::PermissionPolicy::grant)
        : home_(permissions) {
        // The constructor body runs after every member is built, so events_ exists here and the
        // handler's analytics events land in this fixture.
        common::sharedRegistry().registerService<common::Analytics>(events_);
        // The journal is process-wide, so calls left by earlier tests are dropped, together with
        // any made while the members, handler_ included, were constructed.
        testing::clearCaptureSessionCalls();
    }
    ~CaptureSessionHandlerTest() override {
        // A handler the test still holds is stopped on the main actor before release; tests that
        // reset handler_ skip this.
        if (handler_) awaitOnMain(handler_->stopSession());
        handler_.reset();
        // The prompt handlers capture test locals by reference, so removing them keeps a later
        // prompt from reaching a finished test.
        sys::PermissionStore::shared().setPromptHandler(nullptr);
    }

    void TearDown() override {
        // Every recorded session call from the whole test must have run off the main thread. This
        // is the check the interposed functions in capture_session_calls.cpp record threads for.
        for (const auto& call : testing::captureSessionCalls()) {
            EXPECT_NE(call.thread, mainThread_) << call.name << " ran on the main thread";
        }
    }

    CaptureSessionHandler& handler() { return *handler_; }
    const std::shared_ptr<media::CaptureSession>& session() const { return session_; }
    std::vector<std::string> logLines() const { return logs_.messages("SessionManager"); }
    std::vector<std::string> newLogLines() {
        auto lines = logLines();
        // seenLines_ counts lines already returned, so each call yields only lines logged since
        // the last one; calling it and discarding the result moves the baseline, as several tests
        // do.
        std::vector<std::string> fresh(lines.begin() + static_cast<std::ptrdiff_t>(seenLines_), lines.end());
        seenLines_ = lines.size();
        return fresh;
    }
    // The description of the session's camera input; empty without one.
    std::string cameraInput() const {
        // The first video input wins; a session with only the microphone gives an empty string.
        for (const auto& input : session_->inputs())
            if (input->mediaType() == media::MediaType::video) return input->description();
        return {};
    }
    // Counts over the journal since the last clear, restarts the handler makes on its own
    // included.
    std::size_t callsNamed(const std::string& name) const {
        const auto calls = testing::captureSessionCalls();
        return static_cast<std::size_t>(std::count_if(calls.begin(), calls.end(),
                                                      [&](const auto& call) { return call.name == name; }));
    }

    // Members are built in declaration order, so these variables point both cameras and the
    // microphone at lavfi graphs before anything else exists; handler_ must stay after session_,
    // which make receives.
    ScopedEnvironment front_{"QUIMBEL_CAMERA_FRONT", "lavfi:" + kFrontGraph};
    ScopedEnvironment back_{"QUIMBEL_CAMERA_BACK", "lavfi:" + kBackGraph};
    ScopedEnvironment microphone_{"QUIMBEL_MICROPHONE", "lavfi:sine=frequency=440"};
    testing::TemporaryAppHome home_;
    std::shared_ptr<EventNames> events_ = std::make_shared<EventNames>();
    foundation::LogCapture logs_;
    std::size_t seenLines_ = 0;
    // Read during construction, on the thread that runs the test; TearDown treats this thread as
    // the main thread.
    const std::thread::id mainThread_ = std::this_thread::get_id();
    std::shared_ptr<media::CaptureSession> session_ = std::make_shared<media::CaptureSession>();
    std::shared_ptr<CaptureSessionHandler> handler_ = CaptureSessionHandler::make(session_);
};

// Each step reconfigures the running session, then checks the log lines since the previous step
// and which camera is left in place.
TEST_F(CaptureSessionHandlerTest, ConfiguresTheCameraStepByStep) {
    awaitOnMain(handler().startSession());
    ASSERT_TRUE(session()->isRunning());
    struct Step {
        const char* name;
        Position position;
        bool cameraOn;
        std::vector<std::string> lines;
        std::string cameraAfter;
    };
    const Step steps[] = {
        {"nothing to do", Position::front, false, {"Configuring session", "Finished configuration"}, ""},
        {"the front camera",
         Position::front,
         true,
         {"Configuring session", "Camera enabled, configuring video input", "No previous video input",
          "Adding video input from " + kFrontInput, "Finished configuration"},
         kFrontInput},
        {"the same camera again",
         Position::front,
         true,
         {"Configuring session", "Camera enabled, configuring video input", "No need to change video input",
          "Finished configuration"},
         kFrontInput},
        {"the back camera: the front one goes first",
         Position::back,
         true,
         {"Configuring session", "Camera enabled, configuring video input",
          "Removing video input from " + kFrontInput + " for camera switch", "Adding video input from " + kBackInput,
          "Finished configuration"},
         kBackInput},
        {"camera off",
         Position::back,
         false,
         {"Configuring session", "Removing video input from " + kBackInput, "Finished configuration"},
         ""},
    };
    // Holds the first input after each step, so the repeat step can check the handler kept the
    // same object instead of building a new input.
    std::shared_ptr<media::CaptureDeviceInput> previous;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        awaitOnMain(handler().configure(step.position, step.cameraOn, false));
        EXPECT_EQ(newLogLines(), step.lines);
        EXPECT_EQ(cameraInput(), step.cameraAfter);
        EXPECT_TRUE(session()->isRunning());
        const auto inputs = session()->inputs();
        if (std::string(step.name) == "the same camera again") {
            ASSERT_EQ(inputs.size(), 1u);
            EXPECT_EQ(inputs.front(), previous) << "the same input object";
        }
        previous = inputs.empty() ? nullptr : inputs.front();
    }
    // Granted once, when first asked; one configuration bracket per call.
    EXPECT_EQ(events_->names(), std::vector<std::string>{"TranslationCameraPermissionGranted"});
    EXPECT_EQ(callsNamed("beginConfiguration"), std::size(steps));
    EXPECT_EQ(callsNamed("commitConfiguration"), std::size(steps));
}

TEST_F(CaptureSessionHandlerTest, AMissingBackCameraLeavesNoCameraAndThrows) {
    // With "none" for the back camera, the switch finds no device; the override lasts until the
    // test ends.
    ScopedEnvironment noBack("QUIMBEL_CAMERA_BACK", "none");
    awaitOnMain(handler().configure(Position::front, true, false));
    // Discards the front camera's setup lines, and below its journal entries, so the checks see
    // only the failed switch.
    newLogLines();
    testing::clearCaptureSessionCalls();

    const auto error = appErrorOf(handler().configure(Position::back, true, false));
    ASSERT_TRUE(error);
    // The front input goes before the back camera is looked up, so the failure leaves no camera at
    // all, and the bracket is still committed.
    EXPECT_EQ(*error, AppError::avFoundation("Could not find camera"));
    EXPECT_EQ(newLogLines(), (std::vector<std::string>{"Configuring session", "Camera enabled, configuring video input",
                                                       "Removing video input from " + kFrontInput + " for camera switch",
                                                       "No camera device"}));
    EXPECT_TRUE(session()->inputs().empty());
    std::vector<std::string> calls;
    for (const auto& call : testing::captureSessionCalls()) calls.push_back(call.name);
    EXPECT_EQ(calls, (std::vector<std::string>{"beginConfiguration", "removeInput", "commitConfiguration"}));

    // The front camera can come back.
    awaitOnMain(handler().configure(Position::front, true, false));
    EXPECT_EQ(cameraInput(), kFrontInput);
}

TEST_F(CaptureSessionHandlerTest, TheMicrophoneIsAddedOnceAndRemoved) {
    // Asking twice leaves one audio input; the second request logs only the configuration bracket.
    awaitOnMain(handler().configure(Position::front, false, true));
    awaitOnMain(handler().configure(Position::front, false, true));
    EXPECT_EQ(session()->inputs().size(), 1u);
    awaitOnMain(handler().configure(Position::front, false, false));
    EXPECT_TRUE(session()->inputs().empty());
    EXPECT_EQ(newLogLines(),
              (std::vector<std::string>{"Configuring session", "Adding audio input from <CaptureDeviceInput Microphone "
                                                               "[lavfi:sine=frequency=440]>",
                                        "Finished configuration", "Configuring session", "Finished configuration",
                                        "Configuring session",
                                        "Removing audio input from <CaptureDeviceInput Microphone "
                                        "[lavfi:sine=frequency=440]>",
                                        "Finished configuration"}));
    EXPECT_EQ(events_->names(), std::vector<std::string>{"TranslationMicrophonePermissionGranted"});

    // Once the microphone variable says none, asking for audio throws and logs the missing device.
    ScopedEnvironment noMicrophone("QUIMBEL_MICROPHONE", "none");
    const auto error = appErrorOf(handler().configure(Position::front, false, true));
    EXPECT_EQ(error, AppError::avFoundation("Could not find microphone"));
    EXPECT_TRUE(logs_.contains("No microphone device"));
}

class DeniedCaptureSessionHandlerTest : public CaptureSessionHandlerTest {
protected:
    // Starts from the ask policy, so nothing is granted until a prompt handler answers.
    DeniedCaptureSessionHandlerTest() : CaptureSessionHandlerTest(sys::PermissionPolicy::ask) {}
};

TEST_F(DeniedCaptureSessionHandlerTest, ARefusedPromptIsReportedOnceAndEveryCallThrows) {
    int prompts = 0;
    sys::PermissionStore::shared().setPromptHandler([&](sys::PermissionKind, sys::PermissionStore::PromptAnswer answer) {
        ++prompts;
        answer(false);
    });
    // Two attempts. The refusal is asked once and remembered, so the second call fails the same
    // way without a prompt, as prompts == 1 checks.
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        EXPECT_EQ(appErrorOf(handler().configure(Position::front, true, false)), AppError::cameraPermission());
        EXPECT_EQ(newLogLines(), (std::vector<std::string>{"Configuring session",
                                                           "Camera enabled, configuring video input",
                                                           "No camera access"}));
    }
    EXPECT_EQ(prompts, 1);
    EXPECT_EQ(events_->names(), std::vector<std::string>{"TranslationCameraPermissionRestricted"});
    EXPECT_TRUE(session()->inputs().empty());
    EXPECT_EQ(callsNamed("commitConfiguration"), 2u) << "each failed configuration is committed";
}

TEST_F(DeniedCaptureSessionHandlerTest, PermissionComesBeforeTheCameraInPlace) {
    // Granted while the first store asked; refused by the next one.
    sys::PermissionStore::shared().setPromptHandler(
        [](sys::PermissionKind, sys::PermissionStore::PromptAnswer answer) { answer(true); });
    awaitOnMain(handler().configure(Position::front, true, false));
    ASSERT_EQ(cameraInput(), kFrontInput);
    newLogLines();
    // Replacing the shared store with one whose policy is deny makes the next check fail while the
    // front input is still in place.
    sys::PermissionStore::setShared(
        sys::PermissionStore(home_.home() / "other.plist", sys::PermissionPolicies(sys::PermissionPolicy::deny)));

    EXPECT_EQ(appErrorOf(handler().configure(Position::front, true, false)), AppError::cameraPermission());
    EXPECT_EQ(newLogLines(), (std::vector<std::string>{"Configuring session", "Camera enabled, configuring video input",
                                                       "No camera access"}));
    EXPECT_EQ(cameraInput(), kFrontInput) << "the camera in place stays";
}

// The prompt is held open, the test drops its handler and then answers; the call must still end
// without error and add the camera.
TEST_F(DeniedCaptureSessionHandlerTest, AHandlerDroppedDuringThePromptFinishesTheCall) {
    std::optional<sys::PermissionStore::PromptAnswer> pending;
    sys::PermissionStore::shared().setPromptHandler(
        [&](sys::PermissionKind, sys::PermissionStore::PromptAnswer answer) { pending = std::move(answer); });
    bool done = false;
    std::exception_ptr error;
    // Spawned directly instead of through awaitOnMain, because the test must act while the call
    // waits on the prompt.
    asio::co_spawn(concurrency::MainActor::shared().executor(), handler_->configure(Position::front, true, false),
                   [&](std::exception_ptr failure) {
                       error = failure;
                       done = true;
                   });
    // Drives the main actor until the handler prompts, leaving the answer saved in pending.
    ASSERT_TRUE(testing::runMainActorUntil([&] { return pending.has_value(); }));
    // With handler_ empty, the fixture's destructor later skips stopSession.
    handler_.reset();  // the caller's last reference
    (*pending)(true);
    ASSERT_TRUE(testing::runMainActorUntil([&] { return done; }));
    EXPECT_EQ(error, nullptr);
    EXPECT_EQ(cameraInput(), kFrontInput);
}

class RuntimeErrorTest : public CaptureSessionHandlerTest {
protected:
    // Counts reset lines across the whole log, not just new ones, so tests compare against counts
    // taken earlier.
    std::size_t resets() const {
        const auto lines = logLines();
        return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), "Media services were reset"));
    }
    // Posts the runtime-error notification with sender as the failing object; tests pass the
    // session, another address or nullptr.
    void postRuntimeError(media::CaptureError::Code code, const void* sender) {
        foundation::NotificationCenter::defaultCenter().post(
            media::kCaptureSessionRuntimeErrorNotification, sender,
            foundation::UserInfo{{media::kCaptureSessionErrorKey, media::CaptureError(code)}});
    }
    // Gives the handler time for what it might still do.
    void settle() { testing::runMainActorFor(300ms); }
    // Waits up to 20 seconds for the condition, driving the main actor meanwhile.
    bool waitFor(const std::function<bool()>& done) { return testing::runMainActorUntil(done, 20s); }
};

TEST_F(RuntimeErrorTest, ADeviceThatFailsIsRestartedOnlyWhileTheSessionShouldRun) {
    TemporaryDirectory folder;
    media::testing::writeFailingCameraFile(folder / "failing.y4m", 10);
    ScopedEnvironment failingFront("QUIMBEL_CAMERA_FRONT", "file:" + (folder / "failing.y4m").string());
    awaitOnMain(handler().startSession());
    awaitOnMain(handler().configure(Position::front, true, false));

    // The camera fails after a second: the capture layer stops the session, the handler starts it.
    ASSERT_TRUE(waitFor([&] { return resets() >= 1 && callsNamed("startRunning") >= 2; }));
    EXPECT_TRUE(session()->isRunning());
    EXPECT_FALSE(cameraInput().empty()) << "the camera stays in place";

    awaitOnMain(handler().stopSession());
    settle();
    // Counts are taken after settling, so anything the stop set off is already included.
    const auto resetsWhenStopped = resets();
    const auto startsWhenStopped = callsNamed("startRunning");
    // A late report, after the session was stopped: logged, nothing started.
    postRuntimeError(media::CaptureError::Code::deviceFailed, session().get());
    // Waiting for exactly one more reset line shows the report was handled before the start count
    // is checked.
    ASSERT_TRUE(waitFor([&] { return resets() == resetsWhenStopped + 1; }));
    settle();
    EXPECT_FALSE(session()->isRunning());
    EXPECT_EQ(callsNamed("startRunning"), startsWhenStopped);
}

TEST_F(RuntimeErrorTest, ErrorsOfOtherSessionsAndOtherKindsRestartNothing) {
    awaitOnMain(handler().startSession());
    // Only its address is used, as a sender that is not this session.
    const int otherSession = 0;
    // Another session's device failed (the basic workflow's recorder, say): seen, and this
    // session runs, so nothing is started.
    postRuntimeError(media::CaptureError::Code::deviceFailed, &otherSession);
    ASSERT_TRUE(waitFor([&] { return resets() == 1; }));
    // A device that could not be opened is not a reset: not even logged.
    postRuntimeError(media::CaptureError::Code::deviceUnavailable, session().get());
    settle();
    EXPECT_EQ(resets(), 1u);
    // One start, from startSession: neither report started the running session again.
    EXPECT_EQ(callsNamed("startRunning"), 1u);
    EXPECT_TRUE(session()->isRunning());
}

TEST_F(RuntimeErrorTest, OneWatchPerHandlerThatEndsWithIt) {
    // Each start must not add a watch; with three watches the single report below would log three
    // resets.
    for (int time = 0; time < 3; ++time) {
        awaitOnMain(handler().startSession());
        awaitOnMain(handler().stopSession());
    }
    // A report with no sender is still logged as a reset, as the wait below requires.
    postRuntimeError(media::CaptureError::Code::deviceFailed, nullptr);
    ASSERT_TRUE(waitFor([&] { return resets() >= 1; }));
    settle();
    EXPECT_EQ(resets(), 1u) << "one watch, however often the session was started";

    // Drops the last reference the test holds; any later report must log nothing.
    handler_.reset();
    postRuntimeError(media::CaptureError::Code::deviceFailed, nullptr);
    settle();
    EXPECT_EQ(resets(), 1u) << "the watch ended with its handler";
}

}  // namespace
}  // namespace quimbel
