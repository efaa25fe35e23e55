/*
 * Runs whole compositions end to end and reads the written movies back. A suite-wide folder of
 * generated sources (upright, turned, silent and sound-only) is made once. Each test gets its own
 * home and the fastest encoder preset through environment settings, and a fresh MovieComposer
 * built after them. A test composes into that home's Documents folder, then probes the container
 * and streams, samples pixels and measures audio peaks. The failure cases check what stays on disk
 * and which MovieComposer log lines appear.
 */
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "calvane_test_support.hpp"
#include "foundation/bundle.hpp"
#include "foundation/file_manager.hpp"
#include "foundation/logger.hpp"
#include "graphics/image.hpp"
#include "media/media_error.hpp"

namespace calvane {
namespace {

using testing::kBlue;
using testing::kGreen;
using testing::kRed;
using testing::kYellow;
using testing::looksLike;
using testing::Rgb;
using testing::runOn;

// Whole compositions, written and read back: the app's folder is private to each test, and the
// encoder runs at its quickest preset.
class ComposeMovieTest : public ::testing::Test {
protected:
    // Sources are made once for the whole suite and kept on the heap so TearDownTestSuite can
    // delete them. Their lengths of 2, 1, 1.5 and 2 seconds are what the duration checks below
    // expect. The last argument of makeQuadrantMovie is true for upright.mp4, whose own tone a
    // test expects to hear, and false for silent.mp4, which must come out silent.
    static void SetUpTestSuite() {
        sources_ = new testing::TemporaryDirectory();
        testing::makeQuadrantMovie(*sources_ / "upright.mp4", 1920, 1080, 2, true);
        testing::makeTurnedQuadrantMovie(*sources_ / "turned.mp4", 1080, 1920, 1);
        testing::makeQuadrantMovie(*sources_ / "silent.mp4", 720, 720, 1.5, false);
        testing::makeTone(*sources_ / "sound-only.mov", 2);
        // Loaded once for the suite; every composition below passes the hero, and only the sharing
        // case passes the watermark.
        hero_ = graphics::Image::named("movie_hero_cat.png");
        watermark_ = graphics::Image::named("movie_watermark.png");
    }
    // Deletes the sources made in SetUpTestSuite and clears the pointer, leaving the static state
    // as it began.
    static void TearDownTestSuite() {
        delete sources_;
        sources_ = nullptr;
    }

    // File URL inside the sources folder; a name not made in SetUpTestSuite, such as missing.mp4,
    // points at nothing.
    static foundation::URL source(const std::string& name) { return foundation::URL::fileURL(*sources_ / name); }
    // Where the composer is expected to write, under this test's own home.
    std::filesystem::path documents() const { return home_ / "Documents"; }

    // Runs one composition on the shared pool and blocks until it yields the output URL or throws,
    // which lets failure tests wrap it in EXPECT_THROW. The hero is always passed, and the default
    // 156 by 285 sizes are the ones the template tests treat as the fallback.
    foundation::URL compose(const std::string& sourceName, std::vector<Subtitle> subtitles,
                            std::vector<std::string> sounds, std::optional<graphics::Image> watermark,
                            const std::string& filename, UISizes sizes = UISizes(156, 285)) {
        return runOn(concurrency::sharedPool().get_executor(),
                     composer_->compose(source(sourceName), std::move(subtitles), sizes, std::move(sounds), hero(),
                                        std::move(watermark), filename));
    }

    static std::optional<graphics::Image> hero() { return hero_; }
    static std::optional<graphics::Image> watermark() { return watermark_; }

    // Pixels of the subtitle band, bottom of a 1080-pixel square, that are nearly white.
    static int whitePixelsInSubtitleBand(const testing::Picture& picture) {
        int count = 0;
        // Rows 950 to 1049 and columns 100 to 979 give 100 by 880 pixels, so the count is at most
        // 88000. A pixel counts when it lies within a tolerance of 30 of white.
        for (int y = 950; y < 1050; ++y) {
            for (int x = 100; x < 980; ++x) {
                if (looksLike(picture.at(x, y), {255, 255, 255}, 30)) ++count;
            }
        }
        return count;
    }

    static testing::TemporaryDirectory* sources_;
    // The app's pictures, read from its resources.
    static std::optional<graphics::Image> hero_;
    static std::optional<graphics::Image> watermark_;
    testing::TemporaryDirectory home_;
    // Fields are built in declaration order, so home_ exists before this points QUIMBEL_HOME at
    // it; outputs are then expected in home_/Documents.
    testing::ScopedEnvironment homeSetting_{"QUIMBEL_HOME", home_.path().string()};
    testing::ScopedEnvironment presetSetting_{"QUIMBEL_HEVC_PRESET", "ultrafast"};
    // Declared last so both environment settings are in place before each test's composer is made.
    std::shared_ptr<MovieComposer> composer_ = std::make_shared<MovieComposer>();
};

testing::TemporaryDirectory* ComposeMovieTest::sources_ = nullptr;
std::optional<graphics::Image> ComposeMovieTest::hero_;
std::optional<graphics::Image> ComposeMovieTest::watermark_;

// Two compositions of the same recording run on the pool at once from one composer, differing only
// in watermark and output name. Both must finish and land in Documents without one spoiling the
// other.
TEST_F(ComposeMovieTest, TwoMoviesAtOnceFromAnUprightRecording) {
    const std::vector<Subtitle> subtitles = {Subtitle("Hello kitty", 0.5)};
    auto inApp = asio::co_spawn(concurrency::sharedPool(),
                                composer_->compose(source("upright.mp4"), subtitles, UISizes(156, 285), {}, hero(),
                                                   std::nullopt, "translation-ui.mov"),
                                asio::use_future);
    auto shared = asio::co_spawn(concurrency::sharedPool(),
                                 composer_->compose(source("upright.mp4"), subtitles, UISizes(156, 285), {}, hero(),
                                                    watermark(), "translation-share.mov"),
                                 asio::use_future);
    // Each wait is capped at three minutes, so a stalled composition fails the test instead of
    // hanging it.
    ASSERT_EQ(inApp.wait_for(std::chrono::minutes(3)), std::future_status::ready);
    ASSERT_EQ(shared.wait_for(std::chrono::minutes(3)), std::future_status::ready);
    const foundation::URL inAppURL = inApp.get();
    const foundation::URL sharedURL = shared.get();
    EXPECT_EQ(inAppURL.path(), documents() / "translation-ui.mov");
    EXPECT_EQ(sharedURL.path(), documents() / "translation-share.mov");

    // Both outputs are checked alike: the 1920 by 1080 recording becomes a 1080 square of HEVC
    // tagged hvc1 at 30 frames a second, plus AAC sound, each lasting the source's 2 seconds.
    for (const auto& movie : {inAppURL.path(), sharedURL.path()}) {
        SCOPED_TRACE(movie.filename().string());
        const nlohmann::json description = testing::probe(movie);
        EXPECT_NE(description["format"]["format_name"].get<std::string>().find("mp4"), std::string::npos);
        EXPECT_NEAR(std::stod(description["format"]["duration"].get<std::string>()), 2.0, 0.05);
        ASSERT_EQ(description["streams"].size(), 2u);
        for (const auto& stream : description["streams"]) {
            if (stream["codec_type"] == "video") {
                EXPECT_EQ(stream["codec_name"], "hevc");
                EXPECT_EQ(stream["codec_tag_string"], "hvc1");
                EXPECT_EQ(stream["width"], 1080);
                EXPECT_EQ(stream["height"], 1080);
                EXPECT_EQ(stream["r_frame_rate"], "30/1");
                EXPECT_NEAR(std::stod(stream["duration"].get<std::string>()), 2.0, 0.05);
            } else {
                EXPECT_EQ(stream["codec_name"], "aac");
            }
        }
        // The middle of the picture, upright.
        const testing::Picture picture = testing::frameAt(movie, 1.0, 1080, 1080);
        // Columns 270 and 810 and rows 300 and 800 fall inside the four quadrants of the square,
        // so a mirrored or turned picture would swap these colours.
        EXPECT_TRUE(looksLike(picture.at(270, 300), kRed));
        EXPECT_TRUE(looksLike(picture.at(810, 300), kGreen));
        EXPECT_TRUE(looksLike(picture.at(270, 800), kBlue));
        EXPECT_TRUE(looksLike(picture.at(810, 800), kYellow));
        // The recording's own tone plays.
        EXPECT_GT(testing::peakLevel(movie, 0.2, 1.8), -20);
    }

    // Only the movie to share carries the watermark, 40 from the top right corner.
    EXPECT_TRUE(looksLike(testing::frameAt(inAppURL.path(), 1.0, 1080, 1080).at(900, 60), kGreen));
    // The watermark spans columns 840 to 1040 from row 40, so it covers (900, 60) in the shared
    // movie, while (900, 120) lies below it and shows the picture's green again.
    EXPECT_FALSE(looksLike(testing::frameAt(sharedURL.path(), 1.0, 1080, 1080).at(900, 60), kGreen, 80));
    EXPECT_TRUE(looksLike(testing::frameAt(sharedURL.path(), 1.0, 1080, 1080).at(900, 120), kGreen));

    // The subtitle shows from 0.5 s until shortly before the end.
    EXPECT_EQ(whitePixelsInSubtitleBand(testing::frameAt(inAppURL.path(), 0.2, 1080, 1080)), 0);
    EXPECT_GT(whitePixelsInSubtitleBand(testing::frameAt(inAppURL.path(), 1.0, 1080, 1080)), 300);
}

// The portrait is stored sideways with a turn for display, and the result must be the centred
// square of the upright portrait. The quadrant border at portrait row 960 lands at output row 960
// − 540 = 420, so rows 200 and 800 fall in the top and bottom halves.
TEST_F(ComposeMovieTest, APortraitRecordingStoredOnItsSideComesOutUpright) {
    const foundation::URL movie = compose("turned.mp4", {}, {}, std::nullopt, "turned.mov");
    const testing::Picture picture = testing::frameAt(movie.path(), 0.5, 1080, 1080);
    // The portrait's rows 540 to 1620: the top colours above, the bottom ones below.
    EXPECT_TRUE(looksLike(picture.at(270, 200), kRed));
    EXPECT_TRUE(looksLike(picture.at(810, 200), kGreen));
    EXPECT_TRUE(looksLike(picture.at(270, 800), kBlue));
    EXPECT_TRUE(looksLike(picture.at(810, 800), kYellow));
}

TEST_F(ComposeMovieTest, ARecordingWithoutAPictureShowsTheTemplateWithTheHeroInTheMiddle) {
    // Opened before composing so it gathers every MovieComposer line the run writes.
    foundation::LogCapture log;
    // UISizes(150, 300) yields the scale of 2 that sets the hero's size below.
    const foundation::URL movie = compose("sound-only.mov", {}, {}, std::nullopt, "template.mov", UISizes(150, 300));
    const nlohmann::json description = testing::probe(movie.path());
    EXPECT_NEAR(std::stod(description["format"]["duration"].get<std::string>()), 2.0, 0.05);

    // A 600-point hero at half the width of a 1080-pixel template: 540 pixels across the middle.
    const testing::Picture picture = testing::frameAt(movie.path(), 1.0, 1080, 1080);
    // The centre falls inside the hero, which spans columns 270 to 810; column 120 lies outside
    // it, on the template's backdrop with its strong blue.
    const Rgb fur = picture.at(540, 540);
    EXPECT_GT(fur.red, 200);
    EXPECT_LT(fur.blue, 140);
    const Rgb backdrop = picture.at(120, 540);
    EXPECT_GT(backdrop.blue, 150);
    EXPECT_GT(testing::peakLevel(movie.path(), 0.2, 1.8), -20);

    // The steps, in order.
    const std::vector<std::string> lines = log.messages("MovieComposer");
    // Each entry is only a prefix, so variable tails such as file sizes and the hero's frame are
    // not compared.
    std::vector<std::string> starts = {"Composition started for " + source("sound-only.mov").absoluteString() +
                                           "\\x0aSubtitles: []",
                                       "Source file size: ",
                                       "Creating composition tracks",
                                       "Source duration: 2.0",
                                       "Source tracks: [AssetTrack(trackID: 1, mediaType: audio)]",
                                       "No source video track, using template movie",
                                       "Inserted hero image in [",
                                       "Target audio track duration: 2.0",
                                       "Adding original audio track",
                                       "Exporting to " + foundation::URL::fileURL(documents() / "template.mov").absoluteString(),
                                       "Output file size: ",
                                       "Done!"};
    // Each search starts from the previous match, so these lines must appear in this order, with
    // other lines allowed between them.
    auto line = lines.begin();
    for (const std::string& start : starts) {
        line = std::find_if(line, lines.end(), [&](const std::string& candidate) { return candidate.starts_with(start); });
        ASSERT_NE(line, lines.end()) << "no line starting with \"" << start << "\" in its place";
    }
}

// silent.mp4 has no sound of its own, yet the output must carry an AAC track as long as its 1.5 s
// whose peak stays below −80 dB.
TEST_F(ComposeMovieTest, WithoutAnySoundTheMovieHasSilenceOfItsLength) {
    const foundation::URL movie = compose("silent.mp4", {}, {}, std::nullopt, "silent.mov");
    const nlohmann::json description = testing::probe(movie.path());
    bool hasSound = false;
    for (const auto& stream : description["streams"]) {
        if (stream["codec_type"] != "audio") continue;
        hasSound = true;
        EXPECT_EQ(stream["codec_name"], "aac");
        EXPECT_NEAR(std::stod(stream["duration"].get<std::string>()), 1.5, 0.05);
    }
    EXPECT_TRUE(hasSound);
    EXPECT_LT(testing::peakLevel(movie.path(), 0, 1.5), -80);
}

TEST_F(ComposeMovieTest, NamedSoundsReplaceTheRecordingsSound) {
    // chirp.wav, a 1 s tone at 880 Hz, goes into a folder that ScopedMainBundle makes the main
    // bundle for this test; the composition is given only its name.
    testing::TemporaryDirectory bundleFolder;
    testing::makeTone(bundleFolder / "chirp.wav", 1, 880);
    testing::ScopedMainBundle bundle(bundleFolder.path());

    const foundation::URL movie = compose("upright.mp4", {}, {"chirp.wav"}, std::nullopt, "chirp.mov");
    // The output is loud through the chirp's one second, then quiet from 1.2 s although the
    // recording's own tone lasts 2 s, so the recording's sound is not mixed in.
    EXPECT_GT(testing::peakLevel(movie.path(), 0.1, 0.9), -20);
    EXPECT_LT(testing::peakLevel(movie.path(), 1.2, 1.9), -80);
}

TEST_F(ComposeMovieTest, AFileAlreadyAtTheOutputIsLeftAsItWas) {
    // A file already holds the output name. The composition must fail with MediaError and leave
    // both its contents and the folder's single entry unchanged.
    std::filesystem::create_directories(documents());
    std::ofstream(documents() / "translation-ui.mov") << "kept";

    EXPECT_THROW(compose("silent.mp4", {}, {}, std::nullopt, "translation-ui.mov"), media::MediaError);

    std::stringstream contents;
    contents << std::ifstream(documents() / "translation-ui.mov").rdbuf();
    EXPECT_EQ(contents.str(), "kept");
    // Nothing half-written stays behind either.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(documents()), std::filesystem::directory_iterator()), 1);
}

// An absent source must throw before track creation is logged, and it must leave no output file.
TEST_F(ComposeMovieTest, AMissingRecordingFailsBeforeAnyTrackIsMade) {
    foundation::LogCapture log;
    EXPECT_THROW(compose("missing.mp4", {Subtitle("hi", 0)}, {}, std::nullopt, "missing.mov"), foundation::Error);
    EXPECT_FALSE(log.contains("Creating composition tracks"));
    EXPECT_FALSE(std::filesystem::exists(documents() / "missing.mov"));
}

// A name that steps to the parent folder is refused with MovieComposerError, and nothing lands in
// the home above Documents.
TEST_F(ComposeMovieTest, AnOutputNameThatIsNotAFileNameIsRefused) {
    EXPECT_THROW(compose("silent.mp4", {}, {}, std::nullopt, "../escaped.mov"), MovieComposerError);
    EXPECT_FALSE(std::filesystem::exists(home_ / "escaped.mov"));
}

}  // namespace
}  // namespace calvane
