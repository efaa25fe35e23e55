/*
 * Checks ComposerSteps::composeAudio, which lays named bundle sounds one after another on a single
 * audio track of a composition, cutting the last at the movie's end, and uses the recording's own
 * sound when no names are given. The suite makes its tone files, a PNG in place of a sound, and
 * two one-second 64 by 64 movies, with and without sound, once in a shared temporary folder. Each
 * call points the main bundle at that folder, runs the step to its end on the composer's executor
 * and captures the composer's log lines for comparison.
 */
#include <gtest/gtest.h>

#include "calvane_test_support.hpp"
#include "foundation/logger.hpp"
#include "media/asset.hpp"
#include "media/composition.hpp"

namespace calvane {
namespace {

using testing::ComposerSteps;
using testing::runOn;

// A bundle of sounds of known lengths, and two recordings, made once for all the tests here.
class ComposeAudioTest : public ::testing::Test {
protected:
    // Runs once before the whole suite; every test and every parameter reuses these files.
    static void SetUpTestSuite() {
        // Held by a raw pointer so the folder lives for the whole suite and is deleted only in
        // TearDownTestSuite.
        folder_ = new testing::TemporaryDirectory();
        std::filesystem::create_directories(*folder_ / "bundle");
        for (auto [name, seconds] : std::vector<std::pair<std::string, double>>{
                 {"two.wav", 2}, {"three.wav", 3}, {"four.wav", 4}, {"five.wav", 5}, {"seven.wav", 7}, {"eleven.wav", 11}}) {
            // Each tone's length matches its name, which the expected placements rely on.
            testing::makeTone(*folder_ / "bundle" / name, seconds);
        }
        // A picture where a sound should be.
        testing::runProgram({"ffmpeg", "-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i", "color=c=red:s=8x8",
                             "-frames:v", "1", (*folder_ / "bundle" / "silent.png").string()});
        // The last argument is true only for with-sound.mp4.
        testing::makeQuadrantMovie(*folder_ / "with-sound.mp4", 64, 64, 1, true);
        testing::makeQuadrantMovie(*folder_ / "without-sound.mp4", 64, 64, 1, false);
    }
    static void TearDownTestSuite() {
        delete folder_;
        folder_ = nullptr;
    }

    struct Result {
        std::shared_ptr<const media::CompositionTrack> track;
        std::vector<std::string> log;
    };

    static Result composeAudio(std::vector<std::string> names, const std::string& source, double seconds) {
        // Sound names resolve inside the bundle folder only while this scope lives.
        testing::ScopedMainBundle bundle(*folder_ / "bundle");
        auto composer = std::make_shared<ComposerSteps>();
        auto composition = std::make_shared<media::Composition>();
        auto asset = media::Asset::make(foundation::URL::fileURL(*folder_ / source));
        // The movie range covers the given seconds from zero, at timescale 600.
        const media::TimeRange range(media::Time::zero(), media::Time::makeWithSeconds(seconds, 600));
        // Captures log output only while composeAudio runs.
        foundation::LogCapture log;
        runOn(composer->executor(), composer->composeAudio(std::move(names), composition, asset, range));
        const auto tracks = composition->tracks(media::MediaType::audio);
        // Exactly one audio track is expected in every case; with none, the returned track is
        // null.
        EXPECT_EQ(tracks.size(), 1u);
        // Only messages tagged "MovieComposer" are kept for comparison.
        return {tracks.empty() ? nullptr : tracks[0], log.messages("MovieComposer")};
    }

    static testing::TemporaryDirectory* folder_;
};

testing::TemporaryDirectory* ComposeAudioTest::folder_ = nullptr;

// Where a sound lies in the movie and how much of it plays.
struct Placement {
    std::string file;
    double at;
    double length;
};

struct PlanCase {
    std::string name;
    std::vector<std::string> sounds;
    std::vector<Placement> placements;
    std::vector<std::string> lines;
};

class SoundPlanTest : public ComposeAudioTest, public ::testing::WithParamInterface<PlanCase> {};

TEST_P(SoundPlanTest, SoundsFollowOneAnotherAndTheLastIsCutAtTheEnd) {
    const PlanCase& example = GetParam();
    const Result result = composeAudio(example.sounds, "without-sound.mp4", 10);
    const auto& segments = result.track->segments();
    // Skipped sounds and sounds after the one reaching the end add no segment, so the counts must
    // match.
    ASSERT_EQ(segments.size(), example.placements.size());
    for (std::size_t index = 0; index < segments.size(); ++index) {
        const Placement& expected = example.placements[index];
        EXPECT_EQ(segments[index].source.asset()->url().lastPathComponent(), expected.file);
        EXPECT_DOUBLE_EQ(segments[index].target.start().seconds(), expected.at) << expected.file;
        EXPECT_DOUBLE_EQ(segments[index].target.duration().seconds(), expected.length) << expected.file;
        // Every sound plays from its beginning.
        EXPECT_EQ(segments[index].sourceRange.start(), media::Time::zero());
    }
    // The first log line always states the target duration, 10 seconds in every case here.
    std::vector<std::string> expectedLog = {"Target audio track duration: 10.000000"};
    expectedLog.insert(expectedLog.end(), example.lines.begin(), example.lines.end());
    EXPECT_EQ(result.log, expectedLog);
}

// In ThirdIsCut, three.wav fills 0 to 3 and four.wav 3 to 7; five.wav, starting at 7, would end at
// 12, so it is cut to 10 − 7 = 3. In SkipsWhatIsNoSound, "../three.wav", which points outside the
// bundle, is skipped like the missing name. The last lambda names each instance after its case.
INSTANTIATE_TEST_SUITE_P(
    Sounds, SoundPlanTest,
    ::testing::Values(
        PlanCase{"ThirdIsCut",
                 {"three.wav", "four.wav", "five.wav"},
                 {{"three.wav", 0, 3}, {"four.wav", 3, 4}, {"five.wav", 7, 3}},
                 {"Inserting asset \"three.wav\" (3.000000s) at 0.000000 seconds",
                  "Inserting asset \"four.wav\" (4.000000s) at 3.000000 seconds",
                  "Inserting asset \"five.wav\" (5.000000s) at 7.000000 seconds",
                  "Asset \"five.wav\" doesn't fit, cutting to 3.000000s"}},
        // Ending exactly on the end of the movie counts as not fitting; it goes in whole.
        PlanCase{"EndingOnTheEnd",
                 {"three.wav", "seven.wav"},
                 {{"three.wav", 0, 3}, {"seven.wav", 3, 7}},
                 {"Inserting asset \"three.wav\" (3.000000s) at 0.000000 seconds",
                  "Inserting asset \"seven.wav\" (7.000000s) at 3.000000 seconds",
                  "Asset \"seven.wav\" doesn't fit, cutting to 7.000000s"}},
        // Nothing after the sound that reaches the end is read.
        PlanCase{"FirstTooLong",
                 {"eleven.wav", "three.wav"},
                 {{"eleven.wav", 0, 10}},
                 {"Inserting asset \"eleven.wav\" (11.000000s) at 0.000000 seconds",
                  "Asset \"eleven.wav\" doesn't fit, cutting to 10.000000s"}},
        // Sounds are never repeated: the rest of the movie is silent.
        PlanCase{"OneShortSound",
                 {"two.wav"},
                 {{"two.wav", 0, 2}},
                 {"Inserting asset \"two.wav\" (2.000000s) at 0.000000 seconds"}},
        // A file without sound and a name with no resource are skipped without a word.
        PlanCase{"SkipsWhatIsNoSound",
                 {"three.wav", "silent.png", "missing.wav", "../three.wav", "four.wav"},
                 {{"three.wav", 0, 3}, {"four.wav", 3, 4}},
                 {"Inserting asset \"three.wav\" (3.000000s) at 0.000000 seconds",
                  "Inserting asset \"four.wav\" (4.000000s) at 3.000000 seconds"}}),
    [](const auto& info) { return info.param.name; });

TEST_F(ComposeAudioTest, WithoutSoundNamesTheRecordingKeepsItsOwnSound) {
    // With no names, the recording's own sound is used over the whole one-second range.
    const Result result = composeAudio({}, "with-sound.mp4", 1);
    ASSERT_EQ(result.track->segments().size(), 1u);
    const auto& segment = result.track->segments()[0];
    EXPECT_EQ(segment.source.asset()->url().lastPathComponent(), "with-sound.mp4");
    // Time(1, 1) is one second, equal to the range built at timescale 600.
    EXPECT_EQ(segment.target, media::TimeRange(media::Time::zero(), media::Time(1, 1)));
    // The source and target ranges coincide, so the original sound stays where it was.
    EXPECT_EQ(segment.sourceRange, segment.target);
    EXPECT_EQ(result.log, (std::vector<std::string>{"Target audio track duration: 1.000000", "Adding original audio track"}));
}

TEST_F(ComposeAudioTest, ARecordingWithoutSoundLeavesTheTrackEmpty) {
    const Result result = composeAudio({}, "without-sound.mp4", 1);
    // With no names and a silent recording, the track exists but gets no segments, and nothing is
    // logged beyond the duration.
    EXPECT_TRUE(result.track->segments().empty());
    EXPECT_EQ(result.log, std::vector<std::string>{"Target audio track duration: 1.000000"});
}

}  // namespace
}  // namespace calvane
