// The capture layer with real sources: lavfi graphs stand for cameras and microphones.
#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "foundation/logger.hpp"
#include "foundation/notification_center.hpp"
#include "media/capture_device.hpp"
#include "media/capture_error.hpp"
#include "media/capture_session.hpp"
#include "camera_fixtures.hpp"
#include "child_process.hpp"
#include "movie_probe.hpp"

namespace {

using namespace std::chrono_literals;
using media::CaptureDevice;
using media::CaptureDeviceInput;
using media::CaptureError;
using media::CaptureSession;
using media::MediaType;
using media::MovieFileOutput;

// Remembers what the output reported and lets a test wait for the finish.
class RecordingLog final : public media::FileOutputRecordingDelegate {
public:
    // Only records the flag and does not notify, because waitForFinish waits on the finish alone;
    // started() reads the flag later under the same mutex.
    void fileOutputDidStartRecording(const std::shared_ptr<MovieFileOutput>&, const foundation::URL&,
                                     const media::CaptureConnections&) override {
        std::lock_guard lock(mutex_);
        started_ = true;
    }
    // Stores the outcome and wakes every waiter. The mutex guards the flags and the error, which
    // the test reads from its own thread through waitForFinish and started().
    void fileOutputDidFinishRecording(const std::shared_ptr<MovieFileOutput>&, const foundation::URL&,
                                      const media::CaptureConnections&, std::exception_ptr error) override {
        std::lock_guard lock(mutex_);
        finished_ = true;
        error_ = error;
        changed_.notify_all();
    }

    // The error the recording finished with (nullptr for none); fails the test after 30 s.
    std::exception_ptr waitForFinish() {
        std::unique_lock lock(mutex_);
        // The predicate form also returns at once when the finish came before the wait began, and
        // it ignores spurious wake-ups.
        if (!changed_.wait_for(lock, 30s, [this] { return finished_; })) ADD_FAILURE() << "no finish";
        // On a timeout error_ is still empty, so a caller comparing codes sees no code rather than
        // the test hanging.
        return error_;
    }
    bool started() {
        std::lock_guard lock(mutex_);
        return started_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool started_ = false;
    bool finished_ = false;
    std::exception_ptr error_;
};

// Turns a finish error into its capture code, so a test can compare it directly with an expected
// code: no error gives nullopt, and so does any other exception, after marking the test failed.
std::optional<CaptureError::Code> codeOf(std::exception_ptr error) {
    if (!error) return std::nullopt;
    try {
        std::rethrow_exception(error);
    } catch (const CaptureError& captureError) {
        return captureError.captureCode();
    } catch (...) {
        ADD_FAILURE() << "not a capture error";
    }
    return std::nullopt;
}

// Gives the what() text of any std::exception the error holds, or an empty string for no error, so
// that substring matchers can run on it.
std::string messageOf(std::exception_ptr error) {
    if (!error) return {};
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& failure) {
        return failure.what();
    }
}

// Opens the graph as a front device whatever the media type. It throws instead of returning null,
// so a graph that does not open fails the test with the graph named rather than crashing on a null
// device.
std::shared_ptr<CaptureDeviceInput> lavfiInput(const std::string& graph, MediaType type) {
    auto device = CaptureDevice::open({media::DeviceFormat::lavfi, graph}, type, media::CaptureDevicePosition::front);
    if (!device) throw std::runtime_error("the lavfi graph does not open: " + graph);
    return CaptureDeviceInput::make(device);
}

// Polls every 10 ms for at most five seconds; true as soon as the session offers a picture.
bool eventuallyHasPicture(const CaptureSession& session) {
    for (auto deadline = std::chrono::steady_clock::now() + 5s; std::chrono::steady_clock::now() < deadline;
         std::this_thread::sleep_for(10ms))
        if (session.latestVideoFrame()) return true;
    return false;
}

// Each test gets its own temporary folder, named by process ID and test name, so concurrent runs
// and consecutive tests never share files.
class CaptureTest : public testing::Test {
protected:
    void SetUp() override {
        directory =
            std::filesystem::temp_directory_path() / ("capture-" + std::to_string(::getpid()) + "-" +
                                                      testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(directory);
    }
    void TearDown() override {
        // Pacing is set on CaptureDevice rather than on a session, so it is reset here to keep the
        // fast pacing of one test from reaching later ones. The device variables are cleared too,
        // in case a test stopped before clearing its own.
        CaptureDevice::setSourcePacing(media::SourcePacing::realTime);
        for (const char* variable : {"QUIMBEL_MICROPHONE", "QUIMBEL_CAMERA_FRONT", "QUIMBEL_CAMERA_BACK"})
            ::unsetenv(variable);
        std::filesystem::remove_all(directory);
    }

    // A file URL for `name` inside this test's folder.
    foundation::URL url(const std::string& name) const { return foundation::URL::fileURL(directory / name); }

    std::filesystem::path directory;
};

// The environment variables choose the default devices by address. Each row gives the value,
// whether a device must be found, and, if so, its format and name.
TEST_F(CaptureTest, ConfiguredDevicesAreFoundOrMissing) {
    struct Case {
        const char* variable;
        const char* value;
        MediaType type;
        media::CaptureDevicePosition position;
        bool found;
        media::CaptureFormat format;
        const char* name;
    };
    using P = media::CaptureDevicePosition;
    // The first three rows open and each describes its stream: audio rows have zero picture size
    // and rate, video rows zero sample rate and channels. The remaining rows must each yield no
    // device: an explicit none, a `speaker:` address, a missing file, an unknown filter, and a
    // graph without a picture.
    const Case cases[] = {
        {"QUIMBEL_MICROPHONE",
         "lavfi:sine=frequency=440",
         MediaType::audio,
         P::unspecified,
         true,
         {MediaType::audio, 0, 0, 0, 44'100, 1},
         "Microphone"},
        {"QUIMBEL_CAMERA_FRONT",
         "lavfi:testsrc2=size=320x240:rate=15",
         MediaType::video,
         P::front,
         true,
         {MediaType::video, 320, 240, 15, 0, 0},
         "Front Camera"},
        {"QUIMBEL_CAMERA_BACK",
         "lavfi:testsrc2=size=160x120:rate=10",
         MediaType::video,
         P::back,
         true,
         {MediaType::video, 160, 120, 10, 0, 0},
         "Back Camera"},
        {"QUIMBEL_MICROPHONE", "none", MediaType::audio, P::unspecified, false, {}, nullptr},
        {"QUIMBEL_MICROPHONE", "speaker:default", MediaType::audio, P::unspecified, false, {}, nullptr},
        {"QUIMBEL_MICROPHONE", "file:/nonexistent/speech.wav", MediaType::audio, P::unspecified, false, {}, nullptr},
        {"QUIMBEL_MICROPHONE", "lavfi:no_such_filter", MediaType::audio, P::unspecified, false, {}, nullptr},
        {"QUIMBEL_CAMERA_FRONT", "lavfi:sine", MediaType::video, P::front, false, {}, nullptr},  // sound, no picture
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.variable) + "=" + c.value);
        ::setenv(c.variable, c.value, 1);
        // The variable is read only during this look-up and cleared straight after, so the next
        // row sees its own value alone.
        auto device = CaptureDevice::defaultDevice(c.type, c.position);
        ::unsetenv(c.variable);
        ASSERT_EQ(device != nullptr, c.found);
        // A missing device has nothing further to check.
        if (!device) continue;
        // The unique ID is the variable's full value, prefix included.
        EXPECT_EQ(device->uniqueID(), c.value);
        EXPECT_EQ(device->localizedName(), c.name);
        EXPECT_EQ(device->position(), c.position);
        EXPECT_EQ(device->activeFormat().width, c.format.width);
        EXPECT_EQ(device->activeFormat().height, c.format.height);
        EXPECT_DOUBLE_EQ(device->activeFormat().frameRate, c.format.frameRate);
        EXPECT_EQ(device->activeFormat().sampleRate, c.format.sampleRate);
        EXPECT_EQ(device->activeFormat().channelCount, c.format.channelCount);
        // A device that was only looked up is not yet live.
        EXPECT_FALSE(device->isLive());
    }
}

// A device that would keep the app waiting counts as missing, soon: a `file:` camera or
// microphone that is a FIFO without a writer (or a folder), and a source that does not open
// within five seconds (a graph that holds its first picture back for twenty).
TEST_F(CaptureTest, DevicesThatWouldKeepItWaitingAreMissing) {
    // Opening a FIFO that has no writer for reading blocks, which is the wait the look-up must
    // avoid.
    const auto fifo = directory / "device.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        const char* variable;
        std::string value;
        MediaType type;
        // How long the look-up may take: two seconds where the path is refused for its type, nine
        // where the five-second open limit must run out first.
        std::chrono::seconds within;
        const char* reason;
    };
    const Case cases[] = {
        {"QUIMBEL_CAMERA_FRONT", "file:" + fifo.string(), MediaType::video, 2s, "not a regular file"},
        {"QUIMBEL_MICROPHONE", "file:" + fifo.string(), MediaType::audio, 2s, "not a regular file"},
        {"QUIMBEL_MICROPHONE", "file:" + directory.string(), MediaType::audio, 2s, "not a regular file"},
        {"QUIMBEL_CAMERA_FRONT", "lavfi:testsrc2=size=32x32:rate=1,setpts=PTS+20/TB,realtime=limit=30",
         MediaType::video, 9s, "did not open within 5 seconds"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.variable) + "=" + c.value);
        ::setenv(c.variable, c.value.c_str(), 1);
        // Collects the log messages emitted during this row's look-up.
        foundation::LogCapture log;
        // The look-up runs on a detached thread and reports through a promise held by shared_ptr,
        // so a look-up that hangs cannot hang the test, and the promise stays alive even after the
        // test has moved on.
        auto found = std::make_shared<std::promise<bool>>();
        auto answer = found->get_future();
        std::thread([found, type = c.type] {
            found->set_value(CaptureDevice::defaultDevice(type, media::CaptureDevicePosition::front) != nullptr);
        }).detach();
        // On a timeout the test fails here and the detached thread is left to finish on its own.
        ASSERT_EQ(answer.wait_for(c.within), std::future_status::ready) << "the device keeps the look-up waiting";
        ::unsetenv(c.variable);
        EXPECT_FALSE(answer.get());
        const auto messages = log.messages("Capture");
        EXPECT_TRUE(std::any_of(messages.begin(), messages.end(), [&](const std::string& message) {
            // The message must both start with the value and "cannot be opened" and end with the
            // value followed by the expected reason.
            return message.starts_with(c.value + " cannot be opened") && message.ends_with(c.value + ": " + c.reason);
        })) << testing::PrintToString(messages);
    }
}

// An input or output belongs to one session; an output is connected to each input of the session,
// one connection per media type.
TEST_F(CaptureTest, ConnectsEachInputToTheOutput) {
    auto camera = lavfiInput("testsrc2=size=160x120:rate=10", MediaType::video);
    auto microphone = lavfiInput("sine", MediaType::audio);
    auto session = std::make_shared<CaptureSession>();
    session->addInput(camera);
    // A second camera is refused while one is in the session.
    EXPECT_FALSE(session->canAddInput(lavfiInput("testsrc2=size=64x64:rate=10", MediaType::video)))
        << "one camera at a time";
    ASSERT_TRUE(session->canAddInput(microphone));
    session->addInput(microphone);

    auto output = std::make_shared<MovieFileOutput>();
    EXPECT_TRUE(output->connections().empty());
    ASSERT_TRUE(session->canAddOutput(output));
    session->addOutput(output);
    // A second movie output is refused while one is in the session.
    EXPECT_FALSE(session->canAddOutput(std::make_shared<MovieFileOutput>())) << "one movie output at a time";
    // Adding the output created one connection per input: video to the camera, audio to the
    // microphone.
    ASSERT_EQ(output->connections().size(), 2u);
    EXPECT_EQ(output->connection(MediaType::video)->input(), camera);
    EXPECT_EQ(output->connection(MediaType::audio)->input(), microphone);

    auto other = std::make_shared<CaptureSession>();
    // Both the camera and the output are already held by the first session, so the second refuses
    // them.
    EXPECT_FALSE(other->canAddInput(camera)) << "an input serves one session";
    EXPECT_FALSE(other->canAddOutput(output));

    // Connections are active only while the session runs.
    EXPECT_FALSE(output->connection(MediaType::video)->isActive());
    session->startRunning();
    EXPECT_TRUE(output->connection(MediaType::video)->isActive());
    // The removal takes effect at the commit, after which the output no longer has a video
    // connection while the audio one stays active.
    session->beginConfiguration();
    session->removeInput(camera);
    session->commitConfiguration();
    EXPECT_EQ(output->connection(MediaType::video), nullptr);
    EXPECT_TRUE(output->connection(MediaType::audio)->isActive());
    session->stopRunning();
    EXPECT_FALSE(output->connection(MediaType::audio)->isActive());
    // Once removed, the camera may join another session.
    EXPECT_TRUE(other->canAddInput(camera));
}

// The device is built directly with a format as if it had been probed, but its file does not
// exist, so it fails only when the session opens it.
TEST_F(CaptureTest, ADeviceThatCannotOpenIsReportedAndTheSessionRuns) {
    // A device that opened once and is gone when the session starts.
    auto vanished = std::make_shared<CaptureDevice>(
        media::DeviceAddress{media::DeviceFormat::file, (directory / "gone.wav").string()}, MediaType::audio,
        media::CaptureDevicePosition::unspecified, media::CaptureFormat{MediaType::audio, 0, 0, 0, 16'000, 1});
    auto session = std::make_shared<CaptureSession>();
    session->addInput(CaptureDeviceInput::make(vanished));
    auto output = std::make_shared<MovieFileOutput>();
    session->addOutput(output);

    std::mutex mutex;
    std::condition_variable posted;
    std::optional<CaptureError::Code> reported;
    // Only notifications whose sender is this session reach the observer.
    auto token = foundation::NotificationCenter::defaultCenter().addObserver(
        media::kCaptureSessionRuntimeErrorNotification, session.get(), [&](const foundation::Notification& note) {
            std::lock_guard lock(mutex);
            // The error sits by value in userInfo as a std::any; any_cast throws if the stored
            // type differs.
            reported = std::any_cast<CaptureError>(note.userInfo.at(media::kCaptureSessionErrorKey)).captureCode();
            posted.notify_all();
        });
    session->startRunning();
    {
        std::unique_lock lock(mutex);
        // The wait's result is not asserted: on a timeout `reported` stays empty and the
        // expectation below fails with it.
        posted.wait_for(lock, 5s, [&] { return reported.has_value(); });
    }
    // Removed before the locals it captures by reference go out of scope.
    foundation::NotificationCenter::defaultCenter().removeObserver(token);
    EXPECT_EQ(reported, CaptureError::Code::deviceUnavailable);
    // The failed input does not stop the session; only its own connection stays inactive.
    EXPECT_TRUE(session->isRunning());
    EXPECT_FALSE(output->connection(MediaType::audio)->isActive());
    session->stopRunning();
}

// A device that opens but fails while being read must stop the session, drop its picture and end
// any recording before the error is posted.
TEST_F(CaptureTest, ADeviceThatFailsWhileRunningStopsTheSessionBeforeItIsReported) {
    const auto file = directory / "failing.y4m";
    // Writes a camera file that the device can open and then fails while reading.
    media::testing::writeFailingCameraFile(file, 5);
    auto device = CaptureDevice::open({media::DeviceFormat::file, file.string()}, MediaType::video,
                                      media::CaptureDevicePosition::front);
    ASSERT_NE(device, nullptr);
    auto session = std::make_shared<CaptureSession>();
    session->addInput(CaptureDeviceInput::make(device));
    auto output = std::make_shared<MovieFileOutput>();
    session->addOutput(output);

    struct Report {
        CaptureError::Code code;
        bool sessionRunning;
        bool picture;
    };
    std::mutex mutex;
    std::condition_variable posted;
    std::vector<Report> reports;
    auto token = foundation::NotificationCenter::defaultCenter().addObserver(
        media::kCaptureSessionRuntimeErrorNotification, session.get(), [&](const foundation::Notification& note) {
            const auto code = std::any_cast<CaptureError>(note.userInfo.at(media::kCaptureSessionErrorKey)).captureCode();
            // Snapshots the session's state inside the notification, so the report shows what an
            // observer sees at posting time; it is taken before locking the test's mutex.
            const Report report{code, session->isRunning(), session->latestVideoFrame() != nullptr};
            std::lock_guard lock(mutex);
            reports.push_back(report);
            posted.notify_all();
        });
    // Waits until at least `count` reports in all have arrived; false after ten seconds.
    auto waitForReports = [&](std::size_t count) {
        std::unique_lock lock(mutex);
        return posted.wait_for(lock, 10s, [&] { return reports.size() >= count; });
    };

    session->startRunning();
    auto delegate = std::make_shared<RecordingLog>();
    // The recording is under way when the device fails, so its finish must carry the interruption.
    output->startRecording(url("cut.mov"), delegate);
    ASSERT_TRUE(waitForReports(1));
    EXPECT_EQ(reports[0].code, CaptureError::Code::deviceFailed);
    EXPECT_FALSE(reports[0].sessionRunning) << "stopped before the error is posted";
    EXPECT_FALSE(reports[0].picture);
    EXPECT_FALSE(session->isRunning());
    // The recording ends with recordingInterrupted rather than the device's own error.
    EXPECT_EQ(codeOf(delegate->waitForFinish()), CaptureError::Code::recordingInterrupted);

    // Started again, the session reads the device from its start, until it fails again.
    session->startRunning();
    // Running again reopens the device from its start, which fails again and produces a second
    // report with the session stopped.
    EXPECT_TRUE(session->isRunning());
    ASSERT_TRUE(waitForReports(2));
    EXPECT_FALSE(reports[1].sessionRunning);
    // Removed before the captured locals go out of scope.
    foundation::NotificationCenter::defaultCenter().removeObserver(token);
    EXPECT_FALSE(session->isRunning());
}

// The session keeps the camera's latest picture as a tightly packed four-byte-per-pixel frame and
// tells observers of each new one.
TEST_F(CaptureTest, OffersTheCamerasLatestPicture) {
    auto session = std::make_shared<CaptureSession>();
    session->addInput(lavfiInput("testsrc2=size=320x240:rate=30", MediaType::video));
    EXPECT_EQ(session->latestVideoFrame(), nullptr);

    std::mutex mutex;
    std::condition_variable arrived;
    int pictures = 0;
    // Called for each new picture; the test waits for three so the frame is surely a delivered
    // one.
    auto observation = session->observeVideoFrames([&] {
        std::lock_guard lock(mutex);
        ++pictures;
        arrived.notify_all();
    });
    session->startRunning();
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(arrived.wait_for(lock, 5s, [&] { return pictures >= 3; }));
    }
    auto frame = session->latestVideoFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->width, 320);
    EXPECT_EQ(frame->height, 240);
    // 320 pixels × 4 bytes = 1280 bytes per row with no padding, so the buffer is 1280 × 240 =
    // 307200 bytes.
    EXPECT_EQ(frame->stride, 320 * 4);
    ASSERT_EQ(frame->pixels.size(), 320u * 4 * 240);
    // Byte 3 is the first pixel's alpha in BGRA order.
    EXPECT_EQ(frame->pixels[3], 255) << "opaque";
    session->stopRunning();
    // Stopping drops the picture, so nothing stale is offered.
    EXPECT_EQ(session->latestVideoFrame(), nullptr);
}

// The caller may drop its last reference to an input it removed before the bracket ends: the
// running reader of that input still stops cleanly at the commit (AddressSanitizer watches).
TEST_F(CaptureTest, AnInputRemovedAndDroppedInsideAConfigurationStopsAtTheCommit) {
    auto session = std::make_shared<CaptureSession>();
    auto camera = lavfiInput("testsrc2=size=160x120:rate=30", MediaType::video);
    session->addInput(camera);
    session->startRunning();
    ASSERT_TRUE(eventuallyHasPicture(*session));

    session->beginConfiguration();
    session->removeInput(camera);
    camera.reset();
    // The removal is still pending, so the reader keeps delivering while the test holds no
    // reference to the input.
    std::this_thread::sleep_for(100ms);  // the reader goes on delivering meanwhile
    session->commitConfiguration();

    // After the commit the input is gone and its picture with it.
    EXPECT_TRUE(session->inputs().empty());
    EXPECT_EQ(session->latestVideoFrame(), nullptr);
    session->stopRunning();
}

// A recording refused at its start reports only a finish with the reason: no start, no recording
// state and no file.
TEST_F(CaptureTest, ARecordingThatCannotStartFinishesWithTheReason) {
    struct Case {
        const char* name;
        bool inSession;
        bool running;
        CaptureError::Code code;
    };
    const Case cases[] = {
        {"outside a session", false, false, CaptureError::Code::outputNotInSession},
        {"session not running", true, false, CaptureError::Code::sessionNotRunning},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto session = std::make_shared<CaptureSession>();
        auto output = std::make_shared<MovieFileOutput>();
        if (c.inSession) session->addOutput(output);
        if (c.running) session->startRunning();
        auto delegate = std::make_shared<RecordingLog>();
        // Refusal comes through the delegate's finish, not through an exception from
        // startRecording.
        output->startRecording(url("refused.mov"), delegate);
        EXPECT_EQ(codeOf(delegate->waitForFinish()), c.code);
        EXPECT_FALSE(delegate->started());
        EXPECT_FALSE(output->isRecording());
        EXPECT_FALSE(std::filesystem::exists(directory / "refused.mov"));
    }
}

// A recording to an existing file fails and leaves that file as it was.
TEST_F(CaptureTest, NeverReplacesAFileAtTheURL) {
    auto session = std::make_shared<CaptureSession>();
    auto output = std::make_shared<MovieFileOutput>();
    session->addOutput(output);
    session->startRunning();
    // The file is written after the session starts running, so the refusal comes from the file
    // alone.
    std::ofstream(directory / "taken.mov") << "keep me";
    auto delegate = std::make_shared<RecordingLog>();
    output->startRecording(url("taken.mov"), delegate);
    // Stopping at once still yields the fileAlreadyExists finish rather than a plain stop.
    output->stopRecording();
    EXPECT_EQ(codeOf(delegate->waitForFinish()), CaptureError::Code::fileAlreadyExists);
    std::ifstream kept(directory / "taken.mov");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "keep me");
    // The folder holds exactly one entry, the original file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(directory), {}), 1) << "no partial file is left";
}

// A folder that refuses new files while it exists: immutable where the test may set that (new
// files then fail with EPERM, as in an immutable Documents folder), else without write
// permission (EACCES for a user without privileges). Neither may hold for a privileged user on a
// file system without the flag.
class UnwritableFolder {
public:
    // Tries the immutable flag first and falls back to mode 0555 only when the flag cannot be set.
    explicit UnwritableFolder(std::filesystem::path folder) : folder_(std::move(folder)) {
        immutable_ = setImmutable(true);
        if (!immutable_) ::chmod(folder_.c_str(), 0555);
    }
    // The flag is cleared before the chmod, since an immutable folder's mode cannot be changed and
    // TearDown's remove_all must be able to delete it.
    ~UnwritableFolder() {
        if (immutable_) setImmutable(false);
        ::chmod(folder_.c_str(), 0755);
    }
    // Copies are forbidden so that the folder is restored only once.
    UnwritableFolder(const UnwritableFolder&) = delete;
    UnwritableFolder& operator=(const UnwritableFolder&) = delete;

    // Whether a new file is refused indeed.
    bool refusesNewFiles() const {
        const auto probe = folder_ / "probe";
        // O_EXCL makes the open create a new file; an already existing probe makes it fail with
        // EEXIST, which counts as not refused.
        const int descriptor = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        // Only EPERM and EACCES mean the folder refuses; any other error counts as not refused.
        if (descriptor < 0) return errno == EPERM || errno == EACCES;
        ::close(descriptor);
        ::unlink(probe.c_str());
        // The file was created, so it is removed again and the folder counts as writable.
        return false;
    }

private:
    // Reads the inode flags, changes only the immutable bit and writes them back. False if the
    // folder will not open or either ioctl fails, as on a file system without these flags or for a
    // process lacking CAP_LINUX_IMMUTABLE.
    bool setImmutable(bool on) const {
        const int descriptor = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY);
        if (descriptor < 0) return false;
        int flags = 0;
        bool done = ::ioctl(descriptor, FS_IOC_GETFLAGS, &flags) == 0;
        if (done) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            done = ::ioctl(descriptor, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(descriptor);
        return done;
    }

    std::filesystem::path folder_;
    bool immutable_ = false;
};

// Set in the environment of the process that runs this test again without root's capabilities.
constexpr const char* kRunWithoutCapabilities = "QUIMBEL_TEST_WITHOUT_CAPABILITIES";

// Runs the current test again in a process of its own that meets file permissions as an
// ordinary user does, and expects it to pass there; skips where there is no such process.
void runTheTestWithoutCapabilities() {
    // /proc/self/exe names the running test binary, which the child process runs again.
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
    const auto runner = quimbel::testing::unprivilegedRunnerFor(self);
    // GTEST_SKIP returns from this helper only; the caller returns right after calling it.
    if (!runner.available()) GTEST_SKIP() << "this user can write into any folder here, and " << runner.unavailable;
    const auto* test = testing::UnitTest::GetInstance()->current_test_info();
    // The gtest filter "Suite.Name" makes the child run this test alone.
    const std::string name = std::string(test->test_suite_name()) + "." + test->name();
    // The variable marks the child, which fails instead of starting yet another child when the
    // folder is still writable for it.
    const auto run = quimbel::testing::runChild(runner.command({self.string(), "--gtest_filter=" + name}),
                                                {std::string(kRunWithoutCapabilities) + "=1"},
                                                quimbel::testing::ChildOutput::everything);
    EXPECT_EQ(run.status, 0) << run.output;
    // Requiring the OK line ensures the child actually ran and passed the test, not merely exited
    // with status zero.
    EXPECT_THAT(run.output, testing::HasSubstr("[       OK ] " + name)) << run.output;
}

// A folder that cannot be written is named as the reason, not damaged data (what FFmpeg's
// decoders mean by EPERM).
TEST_F(CaptureTest, ARecordingIntoAFolderThatCannotBeWrittenSaysSo) {
    const auto folder = directory / "locked";
    std::filesystem::create_directories(folder);
    UnwritableFolder locked(folder);
    // Where the folder still takes new files, neither the flag nor the mode holds for this
    // process.
    if (!locked.refusesNewFiles()) {
        // Root where the folder cannot be made immutable: the recording is made by a process
        // without root's capabilities, for which the folder's mode holds.
        if (std::getenv(kRunWithoutCapabilities)) FAIL() << "a process without capabilities may still write here";
        // The child's result decides; this process records nothing itself.
        runTheTestWithoutCapabilities();
        return;
    }

    auto session = std::make_shared<CaptureSession>();
    session->addInput(lavfiInput("sine=frequency=440:sample_rate=48000", MediaType::audio));
    auto output = std::make_shared<MovieFileOutput>();
    session->addOutput(output);
    session->startRunning();
    auto delegate = std::make_shared<RecordingLog>();
    output->startRecording(foundation::URL::fileURL(folder / "locked.mov"), delegate);
    // Waits for the refused recording before stopping the session, so the finish is not caused by
    // the stop.
    const auto error = delegate->waitForFinish();
    session->stopRunning();

    // The error must name the unwritable folder as its reason and not mention damaged data.
    EXPECT_EQ(codeOf(error), CaptureError::Code::writeFailed);
    EXPECT_THAT(messageOf(error), testing::HasSubstr("the folder cannot be written"));
    EXPECT_THAT(messageOf(error), testing::Not(testing::HasSubstr("damaged")));
    EXPECT_FALSE(delegate->started());
}

TEST_F(CaptureTest, RecordsCameraAndMicrophoneIntoOneMovie) {
    auto session = std::make_shared<CaptureSession>();
    session->addInput(lavfiInput("testsrc2=size=320x240:rate=30", MediaType::video));
    session->addInput(lavfiInput("sine=frequency=440:sample_rate=48000", MediaType::audio));
    auto output = std::make_shared<MovieFileOutput>();
    session->addOutput(output);
    session->startRunning();
    auto delegate = std::make_shared<RecordingLog>();
    output->startRecording(url("both.mov"), delegate);
    // isRecording is true right after the request, before the delegate hears of the start.
    EXPECT_TRUE(output->isRecording()) << "recording from the moment it was asked";
    std::this_thread::sleep_for(1s);
    output->stopRecording();
    // Removing the output after the stop, and then stopping the session, must still finish the
    // movie without error.
    session->removeOutput(output);
    session->stopRunning();
    EXPECT_EQ(delegate->waitForFinish(), nullptr);
    EXPECT_TRUE(delegate->started());

    auto movie = probeMovie(directory / "both.mov");
    ASSERT_TRUE(movie && movie->video && movie->audio);
    EXPECT_EQ(movie->video->codec, "h264");
    EXPECT_EQ(movie->video->width, 320);
    EXPECT_EQ(movie->audio->codec, "aac");
    EXPECT_EQ(movie->audio->sampleRate, 48'000);
    // The movie lasts about as long as the one-second sleep between start and stop.
    EXPECT_NEAR(movie->duration, 1.0, 0.25);
}

// The movie's timestamps follow the clock, not the count of pictures delivered.
TEST_F(CaptureTest, APacedCameraThatFallsBehindKeepsToTheClock) {
    auto session = std::make_shared<CaptureSession>();
    session->addInput(lavfiInput("testsrc2=size=160x120:rate=30", MediaType::video));
    auto output = std::make_shared<MovieFileOutput>();
    session->addOutput(output);
    // A slow observer holds up the camera's thread: about ten pictures a second get through.
    auto slow = session->observeVideoFrames([] { std::this_thread::sleep_for(100ms); });
    session->startRunning();
    auto delegate = std::make_shared<RecordingLog>();
    output->startRecording(url("late.mov"), delegate);
    std::this_thread::sleep_for(1500ms);
    output->stopRecording();
    EXPECT_EQ(delegate->waitForFinish(), nullptr);
    session->stopRunning();

    auto movie = probeMovie(directory / "late.mov");
    ASSERT_TRUE(movie && movie->video);
    // A movie timed by picture count would last about half a second at 30 frames a second; timed
    // by the clock it lasts about 1.5 s.
    EXPECT_NEAR(movie->video->duration, 1.5, 0.3) << "not a slow-motion movie";
    EXPECT_LT(movie->video->frames, 25);
}

TEST_F(CaptureTest, TheLongestDurationEndsTheRecordingWithACompleteFile) {
    // Without real-time pacing the 60 pictures arrive without waiting two seconds; TearDown
    // restores real time.
    CaptureDevice::setSourcePacing(media::SourcePacing::asFastAsPossible);
    for (auto codec : {media::VideoCodecType::h264, media::VideoCodecType::hevc}) {
        SCOPED_TRACE(media::videoCodecName(codec));
        auto session = std::make_shared<CaptureSession>();
        session->addInput(lavfiInput("testsrc2=size=160x120:rate=30", MediaType::video));
        auto output = std::make_shared<MovieFileOutput>();
        // 60/30 = 2 s, which is 60 pictures at 30 frames a second.
        output->setMaxRecordedDuration(media::Time(60, 30));
        session->addOutput(output);
        // The codec is set on the video connection, which exists only after the output was added
        // to a session with a camera.
        output->setOutputSettings({{media::kCodecSettingKey, media::videoCodecName(codec)}},
                                  *output->connection(MediaType::video));
        session->startRunning();
        auto delegate = std::make_shared<RecordingLog>();
        auto name = media::videoCodecName(codec) + ".mov";
        output->startRecording(url(name), delegate);
        EXPECT_EQ(codeOf(delegate->waitForFinish()), CaptureError::Code::maximumDurationReached);
        session->stopRunning();

        // Every picture is in the file, the last one for its full duration.
        auto movie = probeMovie(directory / name);
        ASSERT_TRUE(movie && movie->video);
        EXPECT_EQ(movie->video->frames, 60);
        // 60 pictures of 1/30 s each, the last with its full duration, give exactly 2.0 s for the
        // track and the whole movie.
        EXPECT_DOUBLE_EQ(movie->video->duration, 2.0);
        EXPECT_DOUBLE_EQ(movie->duration, 2.0);
    }
}

}  // namespace
