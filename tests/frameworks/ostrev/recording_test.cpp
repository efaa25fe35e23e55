// Recording with real media: lavfi sources and a WAV file stand for the camera and the
// microphone; the movies are checked with libavformat.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "await.hpp"
#include "foundation/logger.hpp"
#include "media/capture_device.hpp"
#include "media/capture_error.hpp"
#include "movie_probe.hpp"
#include "ostrev/advanced_media_recorder.hpp"
#include "ostrev/simple_media_recorder.hpp"
#include "sys/permissions.hpp"

namespace {

using namespace std::chrono_literals;
using ostrev::SimpleMediaRecorder;
using ostrev::SimpleMediaRecorderError;
using testing::Contains;
using testing::HasSubstr;

// One picture at 30 frames per second, used as the tolerance on the 30-second cap.
constexpr double kFrame = 1.0 / 30;

class RecordingTest : public testing::Test {
protected:
    void SetUp() override {
        // Named after the process id and the test name, so concurrent runs and separate tests
        // never share files.
        directory =
            std::filesystem::temp_directory_path() / ("recording-" + std::to_string(::getpid()) + "-" +
                                                      testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(directory);
        // Every test starts with permission granted and real-time pacing; a test that needs
        // otherwise changes these after SetUp.
        usePermissions(sys::PermissionPolicy::grant);
        media::CaptureDevice::setSourcePacing(media::SourcePacing::realTime);
    }
    void TearDown() override {
        // Restores real-time pacing, which the audio cap test switches to as fast as possible, and
        // drops the microphone override before deleting the folder.
        media::CaptureDevice::setSourcePacing(media::SourcePacing::realTime);
        ::unsetenv("QUIMBEL_MICROPHONE");
        std::filesystem::remove_all(directory);
    }

    void usePermissions(sys::PermissionPolicy policy) {
        // The permission store lives in the test folder, so TearDown deletes it along with the
        // recordings.
        sys::PermissionStore::setShared(
            sys::PermissionStore(directory / "permissions.plist", sys::PermissionPolicies(policy)));
    }
    // The value names the microphone source: a lavfi graph, a file, or "none"; the final 1
    // overwrites any earlier value.
    void useMicrophone(const std::string& address) { ::setenv("QUIMBEL_MICROPHONE", address.c_str(), 1); }

    foundation::URL url(const std::string& name) const { return foundation::URL::fileURL(directory / name); }

    // Opens the lavfi graph as a front video camera and adds only that as an input. The recorder's
    // make() adds the movie file output, as the HEVC test shows when it reads it back from
    // outputs().
    static std::shared_ptr<media::CaptureSession> cameraSession(const std::string& graph) {
        auto session = std::make_shared<media::CaptureSession>();
        auto camera = media::CaptureDevice::open({media::DeviceFormat::lavfi, graph}, media::MediaType::video,
                                                 media::CaptureDevicePosition::front);
        if (!camera) throw std::runtime_error("no lavfi camera");
        session->addInput(media::CaptureDeviceInput::make(camera));
        return session;
    }

    std::filesystem::path directory;
    foundation::LogCapture log;
};

// The movie recorder.

TEST_F(RecordingTest, MovieRecorderRecordsTheCameraAsH264) {
    auto session = cameraSession("testsrc2=size=1280x720:rate=30");
    auto recorder = ostrev::AdvancedMediaRecorder::make(session);
    session->startRunning();
    auto target = url("recording.mov");
    awaitResult(recorder->start(target));
    EXPECT_TRUE(awaitResult(recorder->isRecording()));
    // With real-time pacing, this sleep sets the movie's length.
    std::this_thread::sleep_for(2s);
    EXPECT_EQ(awaitResult(recorder->stop()), target);
    EXPECT_FALSE(awaitResult(recorder->isRecording()));
    session->stopRunning();

    auto movie = probeMovie(target.path());
    ASSERT_TRUE(movie);
    EXPECT_THAT(movie->format, HasSubstr("mov"));
    ASSERT_TRUE(movie->video);
    EXPECT_EQ(movie->video->codec, "h264");
    EXPECT_EQ(movie->video->width, 1280);
    EXPECT_EQ(movie->video->height, 720);
    EXPECT_NEAR(movie->video->duration, 2.0, 0.35);
    EXPECT_FALSE(movie->audio) << "the movie recorder's session has no microphone";

    auto lines = log.messages("MediaRecorder");
    // The connection message carries its line break as the escaped text \x0a, so this literal has
    // a backslash before x0a.
    EXPECT_THAT(lines,
                Contains("  Connection <CaptureConnection video: Front Camera [lavfi:testsrc2=size=1280x720:rate=30] "
                         "-> MovieFileOutput (active)>\\x0a    Settings: {codec = avc1}"));
    EXPECT_THAT(lines, Contains("Sending stop to file output"));
    EXPECT_THAT(lines, Contains("Recording started to " + target.absoluteString()));
    EXPECT_THAT(lines, Contains("Recording finished to " + target.absoluteString() + " successfully"));
}

TEST_F(RecordingTest, MovieRecorderWritesHEVCWhenTheSettingsAskForIt) {
    auto session = cameraSession("testsrc2=size=640x360:rate=30");
    auto recorder = ostrev::AdvancedMediaRecorder::make(session);
    // The only output is the one that make() added; its codec is set on the video connection
    // before the session runs.
    auto output = session->outputs().at(0);
    output->setOutputSettings({{media::kCodecSettingKey, "hvc1"}}, *output->connection(media::MediaType::video));
    session->startRunning();
    auto target = url("recording.mov");
    awaitResult(recorder->start(target));
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(awaitResult(recorder->stop()), target);
    session->stopRunning();

    auto movie = probeMovie(target.path());
    ASSERT_TRUE(movie && movie->video);
    EXPECT_EQ(movie->video->codec, "hevc");
    // libavformat reports the codec as hevc and the sample entry tag as hvc1.
    EXPECT_EQ(movie->video->tag, "hvc1");
    EXPECT_EQ(movie->video->width, 640);
    EXPECT_NEAR(movie->video->duration, 1.0, 0.3);
    EXPECT_THAT(log.messages("MediaRecorder"), Contains(HasSubstr("Settings: {codec = hvc1}")));
}

TEST_F(RecordingTest, MovieRecorderWithTheCameraOffMakesAMovieWithoutPicture) {
    // The session gets no input at all, yet the movie is still expected to hold an AAC track that
    // lasts about as long as the sleep.
    auto session = std::make_shared<media::CaptureSession>();
    auto recorder = ostrev::AdvancedMediaRecorder::make(session);
    session->startRunning();
    auto target = url("recording.mov");
    awaitResult(recorder->start(target));
    std::this_thread::sleep_for(1500ms);
    EXPECT_EQ(awaitResult(recorder->stop()), target);
    session->stopRunning();

    auto movie = probeMovie(target.path());
    ASSERT_TRUE(movie);
    EXPECT_FALSE(movie->video);
    ASSERT_TRUE(movie->audio);
    EXPECT_EQ(movie->audio->codec, "aac");
    EXPECT_NEAR(movie->duration, 1.5, 0.2);
}

TEST_F(RecordingTest, MovieRecorderStopRightAfterStartDoesNotHang) {
    auto session = cameraSession("testsrc2=size=320x240:rate=30");
    auto recorder = ostrev::AdvancedMediaRecorder::make(session);
    session->startRunning();
    awaitResult(recorder->start(url("recording.mov")));
    // Runs on another thread, so a hang shows up as a 10-second timeout instead of blocking the
    // test.
    auto stopping = launch(recorder->stop());
    ASSERT_EQ(stopping.wait_for(10s), std::future_status::ready);
    try {
        stopping.get();
    } catch (const std::exception&) {
        // Stopped before the first picture: an error, which the app treats as a failed recording.
    }
    EXPECT_FALSE(awaitResult(recorder->isRecording()));
    session->stopRunning();
}

// A recording that cannot start finishes at once with its error, before anyone stops it: the
// stop that comes later hears that error, not that there was nothing to stop.
TEST_F(RecordingTest, MovieRecorderStopReportsWhyTheRecordingEndedEarly) {
    struct Case {
        const char* name;
        bool running;
        std::filesystem::path target;
        media::CaptureError::Code code;
    };
    const Case cases[] = {
        {"missing folder", true, directory / "no-such-folder" / "recording.mov",
         media::CaptureError::Code::writeFailed},
        {"session not running", false, directory / "recording.mov", media::CaptureError::Code::sessionNotRunning},
    };
    // One session and one recorder serve both cases, so the second case also starts after the
    // first one's failure.
    auto session = cameraSession("testsrc2=size=64x64:rate=30");
    auto recorder = ostrev::AdvancedMediaRecorder::make(session);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The session's running state selects the failure: a missing folder while running, or no
        // running session at all.
        if (c.running)
            session->startRunning();
        else
            session->stopRunning();
        awaitResult(recorder->start(foundation::URL::fileURL(c.target)));
        std::this_thread::sleep_for(300ms);  // the failure has long reached the recorder
        try {
            awaitResult(recorder->stop());
            ADD_FAILURE() << "stop() returned";
        } catch (const media::CaptureError& error) {
            EXPECT_EQ(error.captureCode(), c.code) << error.what();
        } catch (const std::exception& error) {
            ADD_FAILURE() << error.what();
        }
    }
    session->stopRunning();
}

// After stop() returns the output records no more: a second stop() fails at once instead of
// waiting for a finish that came already, and the next start() records.
TEST_F(RecordingTest, MovieRecorderStartsAgainRightAfterEveryStop) {
    // At 100 pictures per second, a 30 ms sleep gives about three tiny pictures, so each of the
    // 200 cycles is quick.
    auto session = cameraSession("testsrc2=size=32x32:rate=100");
    auto recorder = ostrev::AdvancedMediaRecorder::make(session);
    session->startRunning();
    for (int cycle = 0; cycle < 200; ++cycle) {
        SCOPED_TRACE("cycle " + std::to_string(cycle));
        auto target = url("cycle-" + std::to_string(cycle) + ".mov");
        awaitResult(recorder->start(target));
        std::this_thread::sleep_for(30ms);  // a few pictures, on a machine that is not too busy
        try {
            // Bounded to 10 s, so a stop that waits for a finish that never comes fails the cycle.
            ASSERT_EQ(awaitResult(recorder->stop(), 10s), target);
        } catch (const media::CaptureError& error) {
            // Stopped before the first picture came: the recording's own end, not a refusal.
            ASSERT_EQ(error.captureCode(), media::CaptureError::Code::noDataCaptured) << error.what();
        }
        ASSERT_FALSE(awaitResult(recorder->isRecording()));
        try {
            awaitResult(recorder->stop(), 10s);
            ADD_FAILURE() << "a second stop() returned";
        } catch (const ostrev::AdvancedMediaRecorderError& error) {
            // The second stop is refused with the recorder's own recording error, not a capture
            // error.
            ASSERT_EQ(error, ostrev::AdvancedMediaRecorderError::recording);
        }
        // Deleted each cycle so that 200 movies do not pile up.
        std::filesystem::remove(target.path());
    }
    session->stopRunning();
}

// The audio-only recorder.

TEST_F(RecordingTest, AudioRecorderStopsByItselfAtThirtySeconds) {
    // A two-second tone written to a WAV file serves as the second microphone.
    writeToneWav(directory / "speech.wav", 2.0);
    const std::vector<std::string> microphones = {"lavfi:sine=frequency=440",
                                                  "file:" + (directory / "speech.wav").string()};
    for (const auto& microphone : microphones) {
        SCOPED_TRACE(microphone);
        useMicrophone(microphone);
        // Sources run as fast as possible, so thirty seconds of audio arrive without waiting
        // thirty seconds; TearDown restores real time.
        media::CaptureDevice::setSourcePacing(media::SourcePacing::asFastAsPossible);
        auto recorder = SimpleMediaRecorder::make();
        auto target = url("capped.mov");
        // Removes the previous pass's file, since both microphones write to the same name.
        std::filesystem::remove(target.path());
        auto future = awaitResult(recorder->startSimpleRecorder(target));
        // No stop is sent: the future answers once the recorder ends the recording at its cap,
        // within 60 s.
        EXPECT_EQ(awaitResult(future.value(), 60s), target);

        auto movie = probeMovie(target.path());
        ASSERT_TRUE(movie && movie->audio);
        EXPECT_EQ(movie->audio->codec, "aac");
        EXPECT_FALSE(movie->video);
        EXPECT_NEAR(movie->duration, 30.0, kFrame);

        // The session still runs until a stop: a start now is refused.
        EXPECT_THROW(awaitResult(recorder->startSimpleRecorder(url("another.mov"))), SimpleMediaRecorderError);
        // Cleared so that only the stop's messages are checked.
        log.clear();
        awaitResult(recorder->stopSimpleRecorder());
        // Stopping also stops the session and removes its outputs.
        EXPECT_FALSE(recorder->session()->isRunning());
        EXPECT_TRUE(recorder->session()->outputs().empty());
        EXPECT_THAT(log.messages("PrimitiveMediaRecorder"), testing::ElementsAre("Stop recording"));
    }
}

TEST_F(RecordingTest, AudioRecorderStopDeliversTheFileAndCancelFails) {
    useMicrophone("lavfi:sine=frequency=440");
    auto recorder = SimpleMediaRecorder::make();

    // The future returned by this start; cancelling must answer it with the cancelled error rather
    // than a file.
    auto cancelled = awaitResult(recorder->startSimpleRecorder(url("cancelled.mov")));
    std::this_thread::sleep_for(300ms);
    awaitResult(recorder->cancelSimpleRecorder());
    try {
        awaitResult(cancelled.value());
        ADD_FAILURE() << "a cancelled recording delivered its file";
    } catch (const SimpleMediaRecorderError& error) {
        EXPECT_EQ(error, SimpleMediaRecorderError::cancelled);
    }

    // Every start clears the cancellation of the one before.
    auto target = url("stopped.mov");
    auto stopped = awaitResult(recorder->startSimpleRecorder(target));
    std::this_thread::sleep_for(700ms);
    awaitResult(recorder->stopSimpleRecorder());
    EXPECT_EQ(awaitResult(stopped.value()), target);
    auto movie = probeMovie(target.path());
    ASSERT_TRUE(movie && movie->audio);
    // About the 700 ms slept between start and stop.
    EXPECT_NEAR(movie->duration, 0.7, 0.25);
}

TEST_F(RecordingTest, AudioRecorderMatchesEachFinishToItsOwnRecording) {
    useMicrophone("lavfi:sine=frequency=440");
    auto recorder = SimpleMediaRecorder::make();
    auto firstURL = url("first.mov");
    auto first = awaitResult(recorder->startSimpleRecorder(firstURL));
    // Kept so that its finish can be replayed later.
    auto firstOutput = recorder->session()->outputs().at(0);
    std::this_thread::sleep_for(300ms);
    awaitResult(recorder->stopSimpleRecorder());
    EXPECT_EQ(awaitResult(first.value()), firstURL);

    auto secondURL = url("second.mov");
    auto second = awaitResult(recorder->startSimpleRecorder(secondURL));
    // The first recording's finish reported once more, late, while the second one runs.
    recorder->fileOutputDidFinishRecording(firstOutput, firstURL, {}, nullptr);
    std::this_thread::sleep_for(300ms);
    // Checked after 300 ms, so a stray answer would have had time to arrive.
    EXPECT_FALSE(second.result().has_value()) << "the first recording's finish answered the second future";
    awaitResult(recorder->stopSimpleRecorder());
    EXPECT_EQ(awaitResult(second.value()), secondURL);
}

TEST_F(RecordingTest, AudioRecorderWithoutMicrophoneAsksForNothing) {
    // With no microphone device, the start fails as a configuration error before any permission
    // request.
    useMicrophone("none");
    auto recorder = SimpleMediaRecorder::make();
    try {
        awaitResult(recorder->startSimpleRecorder(url("recording.mov")));
        ADD_FAILURE() << "started without a microphone";
    } catch (const SimpleMediaRecorderError& error) {
        EXPECT_EQ(error, SimpleMediaRecorderError::configuration);
    }
    EXPECT_THAT(log.messages("PrimitiveMediaRecorder"),
                testing::ElementsAre("Start recording", "No microphone device"));
}

TEST_F(RecordingTest, AudioRecorderWithMicrophoneRefusedAddsNothing) {
    useMicrophone("lavfi:sine=frequency=440");
    // Permission is denied through the plist-backed store, and the session must be left with no
    // inputs, no outputs and not running.
    usePermissions(sys::PermissionPolicy::deny);
    auto recorder = SimpleMediaRecorder::make();
    try {
        awaitResult(recorder->startSimpleRecorder(url("recording.mov")));
        ADD_FAILURE() << "started without permission";
    } catch (const SimpleMediaRecorderError& error) {
        EXPECT_EQ(error, SimpleMediaRecorderError::micPermission);
    }
    EXPECT_TRUE(recorder->session()->inputs().empty());
    EXPECT_TRUE(recorder->session()->outputs().empty());
    EXPECT_FALSE(recorder->session()->isRunning());
    EXPECT_THAT(log.messages("PrimitiveMediaRecorder"),
                testing::ElementsAre("Start recording", "Requesting mic permission", "Mic permission not granted"));
}

}  // namespace
