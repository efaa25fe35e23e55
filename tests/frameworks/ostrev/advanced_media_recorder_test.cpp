/*
 * Tests how AdvancedMediaRecorder's stop() is ended by the file output's finish report, and what
 * it logs under "MediaRecorder". The fixture gives each test a fresh capture session, a recorder
 * that joins it, a per-test temporary directory and a LogCapture. Ordering between start(), stop()
 * and fileOutputDidFinishRecording() is forced by an ActorHold. While the hold blocks the
 * recorder's actor, each call is queued with a pause after it, so on release they run in the order
 * sent. Results come back through launch() and awaitResult(), which fail after a time limit
 * instead of hanging.
 */
#include "ostrev/advanced_media_recorder.hpp"

#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include <asio/post.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "actor_hold.hpp"
#include "await.hpp"
#include "foundation/logger.hpp"
#include "media/capture_error.hpp"

namespace {

using namespace std::chrono_literals;
using ostrev::AdvancedMediaRecorder;
using ostrev::AdvancedMediaRecorderError;
using testing::ElementsAre;
using testing::HasSubstr;

class AdvancedMediaRecorderTest : public testing::Test {
protected:
    void SetUp() override {
        // The process id and test name keep parallel runs and different tests out of each other's
        // files. TearDown removes the whole folder.
        directory =
            std::filesystem::temp_directory_path() / ("movie-recorder-" + std::to_string(::getpid()) + "-" +
                                                      testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(directory);
    }
    void TearDown() override { std::filesystem::remove_all(directory); }

    // A stop() that waits for the finish of a recording while the output has just reported
    // one whose result is still on its way to the recorder. (The session does not run, so the
    // output also refuses the recording; that finish comes later and is kept unclaimed.)
    Launched<foundation::URL> stopWithFinishOnItsWay(const foundation::URL& url, std::exception_ptr error) {
        ActorHold hold(*recorder);
        auto starting = launch(recorder->start(foundation::URL::fileURL(directory / "refused.mov")));
        std::this_thread::sleep_for(250ms);  // the start has queued on the recorder
        auto stopping = launch(recorder->stop());
        std::this_thread::sleep_for(250ms);  // so has the stop, after it
        recorder->fileOutputDidFinishRecording(nullptr, url, {}, error);
        std::this_thread::sleep_for(250ms);  // the finish has queued behind them
        // Releasing lets the queued start, stop and finish run in that order. The start is awaited
        // here so that only the stop's future is handed back.
        hold.release();
        awaitResult(std::move(starting));
        return stopping;
    }

    foundation::URL fileWithBytes(std::optional<std::size_t> size) {
        auto path = directory / "recording.mov";
        // With no size nothing is written, which is how the "no file" case is made. A size of 0
        // still creates an empty file, so the two cases differ.
        if (size) std::ofstream(path, std::ios::binary) << std::string(*size, 'x');
        return foundation::URL::fileURL(path);
    }

    std::filesystem::path directory;
    foundation::LogCapture log;
    std::shared_ptr<media::CaptureSession> session = std::make_shared<media::CaptureSession>();
    // make() adds the recorder's output to the session at once, which is why the first test finds
    // that log line before doing anything.
    std::shared_ptr<AdvancedMediaRecorder> recorder = AdvancedMediaRecorder::make(session);
};

TEST_F(AdvancedMediaRecorderTest, JoinsTheSessionWithDefaultSettings) {
    EXPECT_THAT(log.messages("MediaRecorder"), ElementsAre("Adding file output to session"));
    ASSERT_EQ(session->outputs().size(), 1u);
    // A new output has no connection yet, so nothing asks for HEVC.
    auto camera = std::make_shared<media::CaptureDevice>(
        media::DeviceAddress{media::DeviceFormat::lavfi, "testsrc2=size=64x64:rate=5"}, media::MediaType::video,
        media::CaptureDevicePosition::front, media::CaptureFormat{media::MediaType::video, 64, 64, 5});
    // Adding a camera input gives the output its video connection, whose settings can then be
    // read.
    session->addInput(media::CaptureDeviceInput::make(camera));
    auto connection = session->outputs()[0]->connection(media::MediaType::video);
    ASSERT_TRUE(connection);
    EXPECT_EQ(media::describe(session->outputs()[0]->outputSettings(*connection)), "{codec = avc1}");
}

TEST_F(AdvancedMediaRecorderTest, AFinishEndsThePendingStop) {
    struct Case {
        const char* name;
        bool withError;
        std::optional<std::size_t> fileSize;
        bool returnsURL;
        const char* logLine;
    };
    // With no error the file is not checked and the URL comes back. With an error the URL still
    // comes back if the file exists with bytes, logged with its size (1024 bytes reads "1 kB
    // (1,024 bytes)"). If the file is empty or absent, the stop rethrows the capture error.
    const Case cases[] = {
        {"no error, no file check", false, std::nullopt, true, "Recording finished to %s successfully"},
        {"error, one byte kept", true, 1, true, "Output file exists though and is 1 byte (1 byte)"},
        {"error, a kilobyte kept", true, 1024, true, "Output file exists though and is 1 kB (1,024 bytes)"},
        {"error, empty file", true, 0, false, nullptr},
        {"error, no file", true, std::nullopt, false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A recorder of its own: the refused recording's late finish stays with it.
        session = std::make_shared<media::CaptureSession>();
        recorder = AdvancedMediaRecorder::make(session);
        log.clear();
        // Clears the previous case's file so that a case with no size really finds none.
        std::filesystem::remove(directory / "recording.mov");
        auto url = fileWithBytes(c.fileSize);
        // A null error stands for a recording that finished successfully.
        auto error =
            c.withError
                ? std::make_exception_ptr(media::CaptureError(media::CaptureError::Code::writeFailed, "disk full"))
                : nullptr;
        auto stopping = stopWithFinishOnItsWay(url, error);
        if (c.returnsURL) {
            EXPECT_EQ(awaitResult(std::move(stopping)), url);
        } else {
            try {
                awaitResult(std::move(stopping));
                ADD_FAILURE() << "stop() returned";
            } catch (const media::CaptureError& thrown) {
                EXPECT_EQ(thrown.captureCode(), media::CaptureError::Code::writeFailed);
                EXPECT_THAT(thrown.what(), HasSubstr("disk full"));
            }
        }
        auto lines = log.messages("MediaRecorder");
        // Every case logs this, because the refused start also leaves the output not recording.
        EXPECT_THAT(lines, testing::Contains("Output no longer recording"));
        if (c.withError) {
            EXPECT_THAT(lines, testing::Contains(HasSubstr("MovieRecorder finished with error: ")));
        }
        if (c.logLine) {
            std::string expected = c.logLine;
            // Only the success line carries %s, which is replaced by the URL's absolute string
            // before comparing.
            if (auto at = expected.find("%s"); at != std::string::npos) expected.replace(at, 2, url.absoluteString());
            EXPECT_THAT(lines, testing::Contains(expected));
        }
    }
}

TEST_F(AdvancedMediaRecorderTest, AStopWithNothingToEndFailsInsteadOfWaiting) {
    // No recording was started, so stop() throws at once rather than waiting for a finish that
    // will not come. It logs the stop and that the output is not recording.
    EXPECT_THROW(awaitResult(recorder->stop()), AdvancedMediaRecorderError);
    EXPECT_THAT(log.messages("MediaRecorder"),
                ElementsAre("Adding file output to session", "Stopping media record", "Output no longer recording"));

    // A finish that found no stop waiting is kept for the next stop; the stop after that
    // does not wait either.
    auto url = fileWithBytes(10);
    recorder->fileOutputDidFinishRecording(nullptr, url, {}, nullptr);
    auto evaluated = "Recording finished to " + url.absoluteString() + " successfully";
    // Polls up to 500 times at 10 ms for the finish's log line, then pauses briefly so the
    // recorder can keep the result after logging.
    for (int wait = 0; wait < 500 && !log.contains(evaluated); ++wait) std::this_thread::sleep_for(10ms);
    std::this_thread::sleep_for(50ms);
    // isRecording() runs on the recorder's actor after the kept finish, so awaiting it orders that
    // finish before the next stop.
    awaitResult(recorder->isRecording());  // the kept result has reached the recorder before this
    EXPECT_EQ(awaitResult(recorder->stop()), url);
    try {
        awaitResult(recorder->stop());
        ADD_FAILURE() << "stop() returned";
    } catch (const AdvancedMediaRecorderError& error) {
        // The kept finish was used up by the previous stop, so this one throws the recording
        // error.
        EXPECT_EQ(error, AdvancedMediaRecorderError::recording);
    }
}

TEST_F(AdvancedMediaRecorderTest, ASecondStopEndsTheFirstWithAnError) {
    auto url = fileWithBytes(std::nullopt);
    // The same queueing as stopWithFinishOnItsWay, but with two stops waiting ahead of a single
    // finish.
    ActorHold hold(*recorder);
    auto starting = launch(recorder->start(foundation::URL::fileURL(directory / "refused.mov")));
    std::this_thread::sleep_for(250ms);
    auto first = launch(recorder->stop());
    std::this_thread::sleep_for(250ms);
    auto second = launch(recorder->stop());
    std::this_thread::sleep_for(250ms);
    recorder->fileOutputDidFinishRecording(nullptr, url, {}, nullptr);
    std::this_thread::sleep_for(250ms);
    hold.release();
    awaitResult(std::move(starting));
    try {
        // The second stop takes over the wait, so the first ends with the recording error and the
        // finish's URL goes to the second.
        awaitResult(std::move(first));
        ADD_FAILURE() << "the first stop() returned";
    } catch (const AdvancedMediaRecorderError& error) {
        EXPECT_EQ(error, AdvancedMediaRecorderError::recording);
    }
    EXPECT_EQ(awaitResult(std::move(second)), url);
}

TEST_F(AdvancedMediaRecorderTest, ARecorderWhoseOutputWasRefusedStillEndsItsStop) {
    // A second recorder on the same session finds its output refused. It logs that, then the
    // session's connection list.
    auto second = AdvancedMediaRecorder::make(session);
    EXPECT_THAT(log.messages("MediaRecorder"),
                ElementsAre("Adding file output to session", "Could not add file output to session",
                            "Current connections: []"));
    // start() on the refused output still returns, and stop() throws instead of waiting. No file
    // appears at the path.
    awaitResult(second->start(fileWithBytes(std::nullopt)));
    EXPECT_THROW(awaitResult(second->stop()), std::exception);
    EXPECT_FALSE(std::filesystem::exists(directory / "recording.mov"));
}

}  // namespace
