/*
 * Exports compositions of a small four-coloured movie with ExportSession and checks the results
 * through probes of the written files. The probes cover the codec, size, frame count, the colours
 * at two points, the permissions and which files are left in the folder. Failing cases cover
 * damaged or vanished sources, a taken output name, a missing folder and a session used twice.
 * They expect a MediaError code and no output file. Further cases check that two concurrent
 * exports of one source decode it once, and that cancelling a running or not yet started task
 * leaves no file.
 */
#include <algorithm>
#include <future>
#include <thread>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "../src/composition/shared_frame_source.hpp"
#include "../src/decoding/stream_decoder.hpp"
#include "concurrency/actor.hpp"
#include "concurrency/future.hpp"
#include "concurrency/task.hpp"
#include "foundation/logger.hpp"
#include "media/asset.hpp"
#include "media/export_session.hpp"
#include "media/media_error.hpp"
#include "movie_fixtures.hpp"

namespace media {
namespace {

using testing::runOn;

// Runs a coroutine on the shared pool and blocks the test's thread until it returns or throws.
template <typename T>
T await(asio::awaitable<T> work) {
    return runOn(concurrency::sharedPool().get_executor(), std::move(work));
}

class ExportSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The HEVC preset is set for each test before any session is made, which keeps the
        // encoding fast.
        setenv("QUIMBEL_HEVC_PRESET", "ultrafast", 1);
        // Each test starts from a fresh 64x48 source of 0.5 s in its own temporary folder.
        testing::makeQuadrantMovie(folder_ / "source.mp4", 64, 48, 0.5, false);
    }

    // The source's picture as a composition of its own, without sound.
    std::shared_ptr<Composition> pictureOnly() {
        // The composition refers to source.mp4 by path, so moving that file afterwards makes the
        // later export fail.
        auto source = Asset::make(foundation::URL::fileURL(folder_ / "source.mp4"));
        const auto tracks = await(source->loadTracks(MediaType::video));
        auto composition = std::make_shared<Composition>();
        composition->addMutableTrack(MediaType::video)
            ->insertTimeRange(await(tracks.at(0).loadTimeRange()), tracks.at(0), Time::zero());
        return composition;
    }

    // Runs one export that is expected to fail and returns its error code; an export that succeeds
    // is reported as a test failure and counted as exportFailed.
    static MediaError::Code failureOf(ExportSession& session, const std::filesystem::path& output) {
        try {
            await(session.exportAsynchronously(foundation::URL::fileURL(output), FileType::mpeg4));
        } catch (const MediaError& error) {
            return static_cast<MediaError::Code>(error.code());
        }
        ADD_FAILURE() << "exported to " << output;
        return MediaError::exportFailed;
    }

    testing::TemporaryDirectory folder_;
};

TEST_F(ExportSessionTest, WithoutAVideoCompositionThePictureShowsAsStoredAndWithoutSound) {
    auto session = ExportSession::make(pictureOnly(), ExportPreset::hevcHighestQuality);
    ASSERT_TRUE(session);
    await(session->exportAsynchronously(foundation::URL::fileURL(folder_ / "plain.mov"), FileType::mpeg4));

    const auto description = testing::probe(folder_ / "plain.mov");
    ASSERT_EQ(description["streams"].size(), 1u);
    EXPECT_EQ(description["streams"][0]["codec_name"], "hevc");
    EXPECT_EQ(description["streams"][0]["width"], 64);
    EXPECT_EQ(description["streams"][0]["height"], 48);
    const auto picture = testing::frameAt(folder_ / "plain.mov", 0.2, 64, 48);
    // The source's quadrants are told apart by colour, red at the top left and yellow at the
    // bottom right.
    EXPECT_TRUE(testing::looksLike(picture.at(8, 8), testing::kRed));
    EXPECT_TRUE(testing::looksLike(picture.at(56, 40), testing::kYellow));
    // Only the finished movie is there, shared like any new file (not 0600).
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_.path()), std::filesystem::directory_iterator()),
              2);
    // umask can only be read by setting it, so it is set to 0 and at once put back. The expected
    // mode is then 0666 without the masked bits, e.g. 0644 under a mask of 022.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    struct stat status{};
    ASSERT_EQ(::stat((folder_ / "plain.mov").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0666 & ~mask);
}

// A source that cannot be read to its end fails the export with a reason in plain words, never
// a movie whose picture stops half-way; FFmpeg's own lines go to the log, not to the terminal.
TEST_F(ExportSessionTest, ASourceThatCannotBeReadToItsEndFailsTheExport) {
    testing::makeQuadrantMovie(folder_ / "long.mp4", 64, 48, 2, true);
    // Copying with +faststart moves the index to the front, so when this file is cut at half it
    // still opens and the export fails on reading instead.
    testing::runProgram({"ffmpeg", "-hide_banner", "-loglevel", "error", "-i", (folder_ / "long.mp4").string(), "-c",
                         "copy", "-movflags", "+faststart", (folder_ / "streamable.mp4").string()});
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> damage;
        const char* reason;
        const char* ffmpegSays;  // a line FFmpeg gives the log at debug level, if any
    };
    auto cutAtHalf = [](const std::filesystem::path& file) {
        std::filesystem::resize_file(file, std::filesystem::file_size(file) / 2);
    };
    const Case cases[] = {
        {"index first, cut at half", cutAtHalf, "Cannot read ", nullptr},
        {"index last, cut at half", cutAtHalf, "Cannot open ", "moov atom not found"},
        {"not a movie at all", [](const std::filesystem::path& file) { std::ofstream(file) << "moov? no."; },
         "Cannot open ", nullptr},
    };
    // Sources are listed in the same order as the cases: the streamable copy for the first case
    // and the 2 s movie with its index at the end for the other two.
    const std::filesystem::path sources[] = {folder_ / "streamable.mp4", folder_ / "long.mp4", folder_ / "long.mp4"};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.name);
        const auto source = folder_ / ("source-" + std::to_string(i) + ".mp4");
        std::filesystem::copy_file(sources[i], source);
        auto asset = Asset::make(foundation::URL::fileURL(source));
        const auto tracks = await(asset->loadTracks(MediaType::video));
        auto composition = std::make_shared<Composition>();
        composition->addMutableTrack(MediaType::video)
            ->insertTimeRange(await(tracks.at(0).loadTimeRange()), tracks.at(0), Time::zero());
        // The damage comes after the tracks are loaded, so the composition is built from an intact
        // file and the failure can only show during the export.
        c.damage(source);

        // Both FFmpeg's log lines and anything written to stderr are captured, so the test can
        // check that the log got the lines and the terminal got none.
        foundation::LogCapture log;
        ::testing::internal::CaptureStderr();
        auto session = ExportSession::make(composition, ExportPreset::hevcHighestQuality);
        const auto output = folder_ / ("result-" + std::to_string(i) + ".mov");
        std::string message;
        try {
            await(session->exportAsynchronously(foundation::URL::fileURL(output), FileType::mpeg4));
            ADD_FAILURE() << "exported a damaged source";
        } catch (const MediaError& error) {
            EXPECT_EQ(error.code(), MediaError::exportFailed);
            message = error.localizedDescription();
        }
        const std::string printed = ::testing::internal::GetCapturedStderr();
        // The reason, e.g. "Cannot open ", is followed directly by the source's path, and FFmpeg's
        // own error words must not appear in it.
        EXPECT_TRUE(message.starts_with(c.reason + source.string())) << message;
        EXPECT_EQ(message.find("Invalid data"), std::string::npos) << message;
        EXPECT_EQ(message.find("Operation not permitted"), std::string::npos) << message;
        EXPECT_EQ(printed, "") << "FFmpeg wrote to the terminal";
        if (c.ffmpegSays) {
            const auto lines = log.messages("FFmpeg");
            EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
                return line.find(c.ffmpegSays) != std::string::npos;
            })) << ::testing::PrintToString(lines);
        }
        // A failed export leaves no output file under the requested name.
        EXPECT_FALSE(std::filesystem::exists(output));
    }
}

TEST_F(ExportSessionTest, NeverReplacesAFileAndLeavesNothingBehindWhenItFails) {
    std::ofstream(folder_ / "taken.mov") << "kept";
    auto session = ExportSession::make(pictureOnly(), ExportPreset::hevcHighestQuality);
    // An existing file is reported as outputFileExists and its contents stay "kept".
    EXPECT_EQ(failureOf(*session, folder_ / "taken.mov"), MediaError::outputFileExists);
    std::stringstream contents;
    contents << std::ifstream(folder_ / "taken.mov").rdbuf();
    EXPECT_EQ(contents.str(), "kept");

    auto elsewhere = ExportSession::make(pictureOnly(), ExportPreset::hevcHighestQuality);
    EXPECT_EQ(failureOf(*elsewhere, folder_ / "no-such-folder" / "movie.mov"), MediaError::exportFailed);
    // A session whose export already failed still refuses a second start.
    EXPECT_EQ(failureOf(*elsewhere, folder_ / "again.mov"), MediaError::exportAlreadyStarted);

    // A source that vanished before the export: the picture cannot be decoded.
    auto vanished = ExportSession::make(pictureOnly(), ExportPreset::hevcHighestQuality);
    std::filesystem::rename(folder_ / "source.mp4", folder_ / "moved.mp4");
    EXPECT_EQ(failureOf(*vanished, folder_ / "vanished.mov"), MediaError::exportFailed);

    // Two entries: taken.mov and moved.mp4; neither failed export left a file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_.path()), std::filesystem::directory_iterator()),
              2);  // the kept file and the moved source
}

// The app makes its two result movies of one recording at once: the exports read the frames
// one decoder decodes, and both movies show the whole source.
TEST_F(ExportSessionTest, TwoExportsOfOneSourceAtOnceDecodeItOnce) {
    auto first = ExportSession::make(pictureOnly(), ExportPreset::hevcHighestQuality);
    auto second = ExportSession::make(pictureOnly(), ExportPreset::hevcHighestQuality);
    // The decoded-frame counter is shared by all decoders, so only the difference from this value
    // counts.
    const std::uint64_t decodedBefore = decoding::StreamDecoder::framesDecoded();
    // This short source could be read to its end by one export before the other begins: a
    // reader held at its start keeps the exports together however their threads are scheduled.
    composition::SharedFrameSource::Reader holder(folder_ / "source.mp4", 0);
    // Both exports are started before either is awaited, so they run at the same time on the
    // shared pool.
    auto pool = concurrency::sharedPool().get_executor();
    auto one = asio::co_spawn(
        pool, first->exportAsynchronously(foundation::URL::fileURL(folder_ / "one.mov"), FileType::mpeg4),
        asio::use_future);
    auto two = asio::co_spawn(
        pool, second->exportAsynchronously(foundation::URL::fileURL(folder_ / "two.mov"), FileType::mpeg4),
        asio::use_future);
    ASSERT_EQ(one.wait_for(std::chrono::minutes(3)), std::future_status::ready);
    ASSERT_EQ(two.wait_for(std::chrono::minutes(3)), std::future_status::ready);
    one.get();
    two.get();

    // The probe reports nb_frames as a string, so it is converted for the comparison.
    const auto frames = std::stoull(testing::probe(folder_ / "source.mp4")["streams"][0]["nb_frames"].get<std::string>());
    // The frames decoded during both exports equal the source's frame count once, not twice.
    EXPECT_EQ(decoding::StreamDecoder::framesDecoded() - decodedBefore, frames);
    for (const char* name : {"one.mov", "two.mov"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(testing::probe(folder_ / name)["streams"][0]["nb_frames"].get<std::string>(), std::to_string(frames));
        const auto picture = testing::frameAt(folder_ / name, 0.4, 64, 48);
        EXPECT_TRUE(testing::looksLike(picture.at(8, 8), testing::kRed));
        EXPECT_TRUE(testing::looksLike(picture.at(56, 40), testing::kYellow));
    }
}

// How an export awaited by a task of its own ended: "finished", "cancelled" or the error's text.
asio::awaitable<void> exportInTask(std::shared_ptr<ExportSession> session, std::filesystem::path output,
                                   concurrency::Future<bool> begin, std::shared_ptr<std::promise<std::string>> outcome) {
    try {
        co_await begin.value();
        co_await session->exportAsynchronously(foundation::URL::fileURL(output), FileType::mpeg4);
        outcome->set_value("finished");
    } catch (const concurrency::CancellationError&) {
        outcome->set_value("cancelled");
    } catch (const std::exception& error) {
        outcome->set_value(error.what());
    }
}

// Gives "still running" if the task has not ended within three minutes, so a hung export fails the
// comparison instead of blocking the test.
std::string outcomeOf(std::future<std::string>& outcome) {
    if (outcome.wait_for(std::chrono::minutes(3)) != std::future_status::ready) return "still running";
    return outcome.get();
}

// The app cancels the exports of a translation the user left: they stop, and neither the movie
// nor the file it was written to beforehand stays, whether the export had begun or not.
TEST_F(ExportSessionTest, ACancelledExportLeavesNoFile) {
    // Half an hour of picture: far from done when it is cancelled.
    auto source = Asset::make(foundation::URL::fileURL(folder_ / "source.mp4"));
    const auto tracks = await(source->loadTracks(MediaType::video));
    const TimeRange range = await(tracks.at(0).loadTimeRange());
    auto composition = std::make_shared<Composition>();
    auto track = composition->addMutableTrack(MediaType::video);
    // Each copy of the 0.5 s source is placed at Time(i, 2), i.e. i half-seconds, so the 3600
    // copies lie end to end and fill 1800 s.
    for (int i = 0; i < 3600; ++i) track->insertTimeRange(range, tracks.at(0), Time(i, 2));

    const auto listing = [this] {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder_.path()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    // While the export writes, a hidden file named after the output and ending in .partial is in
    // the folder.
    const auto writing = [&] {
        const auto names = listing();
        return std::any_of(names.begin(), names.end(), [](const std::string& name) {
            return name.starts_with(".long.mov.") && name.ends_with(".partial");
        });
    };

    for (const bool begun : {true, false}) {
        SCOPED_TRACE(begun ? "cancelled while it writes" : "cancelled before it begins");
        // begin is the side exportInTask awaits, and open is the side the test completes to let
        // the export start.
        auto [begin, open] = concurrency::Future<bool>::make();
        auto outcome = std::make_shared<std::promise<std::string>>();
        auto ended = outcome->get_future();
        auto task = concurrency::spawn(concurrency::sharedPool().get_executor(),
                                       exportInTask(ExportSession::make(composition, ExportPreset::hevcHighestQuality),
                                                    folder_ / "long.mov", begin, outcome));
        if (begun) {
            open.succeed(true);
            // The test waits up to a minute for the partial file, so the cancel surely hits an
            // export that is writing.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
            while (!writing() && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ASSERT_TRUE(writing());
            task.cancel();
        } else {
            // Here the cancel comes before begin is completed, so the task is cancelled while it
            // waits and the export never starts.
            task.cancel();
            open.succeed(true);
        }
        EXPECT_EQ(outcomeOf(ended), "cancelled");
        // In both cases only the source remains: neither the movie nor its partial file is left.
        EXPECT_EQ(listing(), std::vector<std::string>{"source.mp4"});
    }
}

TEST_F(ExportSessionTest, ACompositionWithoutAPictureCannotBeExported) {
    // An empty composition has no video track, so make returns null instead of a session.
    EXPECT_EQ(ExportSession::make(std::make_shared<Composition>(), ExportPreset::hevcHighestQuality), nullptr);
}

}  // namespace
}  // namespace media
