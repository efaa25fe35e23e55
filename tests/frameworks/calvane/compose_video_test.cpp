/*
 * Tests the video step of a composition on its own. Each case builds an asset from a generated
 * source, loads its duration, and runs composeVideo over that whole range into a fresh Composition
 * through the ComposerSteps helper, on that helper's executor. The returned VideoComposition is
 * then inspected: render size and frame rate, its one instruction with the overlay's layer
 * instruction ahead of the picture's, the crop transform on the picture, and the overlay's
 * sublayers for watermark, hero and subtitle band. The MovieComposer log lines of that single step
 * are checked alongside.
 */
#include <gtest/gtest.h>

#include "calvane_test_support.hpp"
#include "foundation/logger.hpp"
#include "graphics/bitmap.hpp"
#include "media/asset.hpp"
#include "media/composition.hpp"

namespace calvane {
namespace {

using testing::ComposerSteps;
using testing::runOn;

// Source movies, made once for all the tests here.
class ComposeVideoTest : public ::testing::Test {
protected:
    // Every source lasts 0.5 s; sound-only.mov has no picture, which sends composeVideo to the
    // template movie.
    static void SetUpTestSuite() {
        folder_ = new testing::TemporaryDirectory();
        testing::makeQuadrantMovie(*folder_ / "upright.mp4", 1920, 1080, 0.5, false);
        testing::makeTurnedQuadrantMovie(*folder_ / "turned.mp4", 1080, 1920, 0.5);
        testing::makeQuadrantMovie(*folder_ / "square.mp4", 1080, 1080, 0.5, false);
        testing::makeTone(*folder_ / "sound-only.mov", 0.5);
    }
    static void TearDownTestSuite() {
        delete folder_;
        folder_ = nullptr;
    }

    // What one composeVideo call leaves behind: its result, the composition it added tracks to,
    // and its log lines.
    struct Result {
        media::VideoComposition videoComposition;
        std::shared_ptr<media::Composition> composition;
        std::vector<std::string> log;
    };

    // The duration is loaded before the log capture opens, so only composeVideo's own lines are
    // collected. The time range always covers the whole source from zero.
    static Result composeVideo(const std::string& source, UISizes sizes, std::optional<graphics::Image> hero,
                               std::optional<graphics::Image> watermark, std::vector<Subtitle> subtitles = {}) {
        auto composer = std::make_shared<ComposerSteps>();
        auto asset = media::Asset::make(foundation::URL::fileURL(*folder_ / source));
        const media::Time duration = runOn(composer->executor(), asset->loadDuration());
        Result result;
        result.composition = std::make_shared<media::Composition>();
        foundation::LogCapture log;
        result.videoComposition =
            runOn(composer->executor(),
                  composer->composeVideo(std::move(subtitles), result.composition, asset,
                                         media::TimeRange(media::Time::zero(), duration), sizes, std::move(hero),
                                         std::move(watermark)));
        result.log = log.messages("MovieComposer");
        return result;
    }

    // A blank bitmap of the given size; only its dimensions matter to the layouts under test.
    static graphics::Image picture(int width, int height) {
        return graphics::Image(std::make_shared<graphics::Bitmap>(width, height));
    }

    // Matches a whole log line exactly, whereas loggedStartingWith needs only a prefix.
    static bool logged(const Result& result, const std::string& line) {
        return std::find(result.log.begin(), result.log.end(), line) != result.log.end();
    }
    static bool loggedStartingWith(const Result& result, const std::string& start) {
        return std::any_of(result.log.begin(), result.log.end(),
                           [&](const std::string& line) { return line.starts_with(start); });
    }

    static testing::TemporaryDirectory* folder_;
};

testing::TemporaryDirectory* ComposeVideoTest::folder_ = nullptr;

TEST_F(ComposeVideoTest, TheVideoCompositionDrawsTheOverlayOverThePicture) {
    const Result result = composeVideo("upright.mp4", UISizes(156, 285), picture(10, 10), std::nullopt);
    const media::VideoComposition& video = result.videoComposition;

    // Renders at scale 1 with frames of 1/30 s, matching the 30/1 rate the finished movie reports.
    EXPECT_EQ(video.renderScale, 1.0);
    EXPECT_EQ(video.frameDuration, media::Time(1, 30));
    const auto tracks = result.composition->tracks(media::MediaType::video);
    ASSERT_EQ(tracks.size(), 1u);
    // The picture goes in as one segment from time zero spanning the composition's whole duration.
    ASSERT_EQ(tracks[0]->segments().size(), 1u);
    EXPECT_EQ(tracks[0]->segments()[0].target.start(), media::Time::zero());
    EXPECT_EQ(tracks[0]->segments()[0].target.duration(), result.composition->duration());

    // One instruction covers the whole duration on black, with the overlay's layer instruction
    // listed before the picture's.
    ASSERT_EQ(video.instructions.size(), 1u);
    const auto& instruction = video.instructions[0];
    EXPECT_EQ(instruction.timeRange, media::TimeRange(media::Time::zero(), result.composition->duration()));
    EXPECT_EQ(instruction.backgroundColor, graphics::Color::black());
    ASSERT_EQ(instruction.layerInstructions.size(), 2u);
    ASSERT_TRUE(video.animationTool);
    // The overlay stands for a track of its own, in front of the picture.
    EXPECT_EQ(instruction.layerInstructions[0].trackID(), video.animationTool->trackID);
    // The overlay's ID belongs to no track of the composition.
    EXPECT_EQ(result.composition->track(video.animationTool->trackID), nullptr);
    EXPECT_EQ(instruction.layerInstructions[1].trackID(), tracks[0]->trackID());

    const graphics::Layer& overlay = *video.animationTool->layer;
    // The overlay matches the 1080 square render size.
    EXPECT_EQ(overlay.frame(), graphics::Rect(0, 0, 1080, 1080));
    EXPECT_TRUE(overlay.isGeometryFlipped());
    // A recording shows no hero: the subtitle band is all there is.
    EXPECT_EQ(overlay.sublayers().size(), 1u);
    EXPECT_FALSE(loggedStartingWith(result, "UI frame="));
    EXPECT_FALSE(loggedStartingWith(result, "Inserted hero image"));
}

struct CropCase {
    std::string source;
    graphics::AffineTransform transform;
};

class CropTest : public ComposeVideoTest, public ::testing::WithParamInterface<CropCase> {};

// The picture's layer instruction is the second one; its transform at time zero is compared entry
// by entry within 1e-9.
TEST_P(CropTest, ARecordingIsCutToTheCentredSquareOfWhatItShows) {
    const Result result = composeVideo(GetParam().source, UISizes(156, 285), std::nullopt, std::nullopt);
    EXPECT_EQ(result.videoComposition.renderSize, (graphics::Size{1080, 1080}));
    const auto& picture = result.videoComposition.instructions.at(0).layerInstructions.at(1);
    const graphics::AffineTransform crop = picture.transform(media::Time::zero());
    const graphics::AffineTransform& expected = GetParam().transform;
    for (auto [actual, wanted] : {std::pair{crop.a, expected.a}, {crop.b, expected.b}, {crop.c, expected.c},
                                  {crop.d, expected.d}, {crop.tx, expected.tx}, {crop.ty, expected.ty}}) {
        EXPECT_NEAR(actual, wanted, 1e-9);
    }
    EXPECT_TRUE(logged(result, "Source video track present, inserting"));
    EXPECT_TRUE(logged(result, "Cropped to 1080.0x1080.0"));
}

// Upright case: (1920 − 1080) / 2 = 420 columns are dropped on each side, hence tx = −420. Test
// names are the file names without extension, such as upright or turned.
INSTANTIATE_TEST_SUITE_P(
    Sources, CropTest,
    ::testing::Values(
        // Upright, as desktop cameras record: the middle 1080 columns, not turned.
        CropCase{"upright.mp4", {1, 0, 0, 1, -420, 0}},
        // Stored on its side with a quarter turn to show it upright, as a phone records in
        // portrait: turned, and a stored pixel (x, y) lands at (1080 − y, x − 540).
        CropCase{"turned.mp4", {0, 1, -1, 0, 1080, -540}},
        // Already square.
        CropCase{"square.mp4", {1, 0, 0, 1, 0, 0}}),
    [](const auto& info) { return info.param.source.substr(0, info.param.source.find('.')); });

// A 400 by 100 watermark scaled to 200 wide keeps its 4:1 shape and so is 50 high. Its position is
// x = 1080 − 40 − 200 = 840 and y = 40. It is the overlay's first sublayer, at opacity 0.8.
TEST_F(ComposeVideoTest, TheWatermarkIs200WideAt40FromTheTopRightCorner) {
    const Result result = composeVideo("square.mp4", UISizes(156, 285), std::nullopt, picture(400, 100));
    const graphics::Layer& overlay = *result.videoComposition.animationTool->layer;
    ASSERT_EQ(overlay.sublayers().size(), 2u);
    const graphics::Layer& watermark = *overlay.sublayers()[0];
    EXPECT_EQ(watermark.frame(), graphics::Rect(840, 40, 200, 50));
    EXPECT_EQ(watermark.opacity(), 0.8);
    EXPECT_TRUE(watermark.contents().has_value());
    EXPECT_TRUE(logged(result, "Inserted watermark image at [840.0:40.0 200.0x50.0]"));
}

// The log lines show that sizes reads as UISizes(hero, frame). heroWidth is the side of the square
// test picture, scale is the factor expected on hero and subtitle font, and lines are log lines
// that must appear.
struct HeroCase {
    UISizes sizes;
    double heroWidth;
    double scale;
    std::vector<std::string> lines;
};

class TemplateHeroTest : public ComposeVideoTest, public ::testing::WithParamInterface<HeroCase> {};

// The hero is the overlay's first sublayer and the subtitle band its second. The text layer is
// reached through the band, then the subtitle's box, then the text.
TEST_P(TemplateHeroTest, TheHeroTakesTheAvatarsShareOfTheWidth) {
    const HeroCase& example = GetParam();
    const int side = static_cast<int>(example.heroWidth);
    const Result result = composeVideo("sound-only.mov", example.sizes, picture(side, side), std::nullopt,
                                       {Subtitle("meow", 0)});
    const media::VideoComposition& video = result.videoComposition;
    // The template is square and shown whole.
    EXPECT_EQ(video.renderSize, (graphics::Size{1080, 1080}));
    // An identity transform: the template is already a 1080 square, so nothing is cropped or
    // turned.
    EXPECT_TRUE(video.instructions.at(0).layerInstructions.at(1).transform(media::Time::zero()).isIdentity());

    const graphics::Layer& overlay = *video.animationTool->layer;
    ASSERT_EQ(overlay.sublayers().size(), 2u);
    const graphics::Rect hero = overlay.sublayers()[0]->frame();
    const double width = example.heroWidth * example.scale;
    EXPECT_NEAR(hero.width(), width, 1e-9);
    EXPECT_NEAR(hero.height(), width, 1e-9);
    EXPECT_NEAR(hero.midX(), 540, 1e-9);
    EXPECT_NEAR(hero.midY(), 540, 1e-9);
    // The subtitles grow with the hero.
    const auto* words = dynamic_cast<const graphics::TextLayer*>(
        overlay.sublayers()[1]->sublayers().at(0)->sublayers().at(0).get());
    ASSERT_NE(words, nullptr);
    EXPECT_NEAR(words->font().size, 72 * example.scale, 1e-9);

    EXPECT_TRUE(logged(result, "No source video track, using template movie"));
    for (const std::string& line : example.lines) EXPECT_TRUE(logged(result, line)) << line;
}

// For UISizes(150, 300): the UI scale is 150 / 300 = 0.5, the template scale 270 / 1080 = 0.25,
// and the effective scale 0.5 / 0.25 = 2. The 270 picture therefore grows to 540 and sits at (1080
// − 540) / 2 = 270. With 156 and 285 the factor is 0.5474 / 0.2778 ≈ 1.9705, giving 591.16. A zero
// hero or a negative frame logs the 156 by 285 defaults instead.
INSTANTIATE_TEST_SUITE_P(
    Sizes, TemplateHeroTest,
    ::testing::Values(
        HeroCase{UISizes(150, 300), 270, 2,
                 {"UI frame=300.0 hero=150.0, scale=0.5", "Template frame=1080.0 hero=270.0, scale=0.25",
                  "Effective hero=540.0, scale=2.000000", "Inserted hero image in [270.0:270.0 540.0x540.0]"}},
        HeroCase{UISizes(156, 285), 300, 156.0 / 285 / (300.0 / 1080), {"Effective hero=591.1578947368422, scale=1.970526"}},
        // Sizes that give no share fall back to the default ones.
        HeroCase{UISizes(0, 285), 300, 156.0 / 285 / (300.0 / 1080), {"UI frame=285.0 hero=156.0, scale=0.5473684210526316"}},
        HeroCase{UISizes(156, -1), 300, 156.0 / 285 / (300.0 / 1080), {"UI frame=285.0 hero=156.0, scale=0.5473684210526316"}}));

// Without a hero the overlay holds only the band, the font stays at 72 points and no template
// scale is logged.
TEST_F(ComposeVideoTest, WithoutAHeroPictureTheTemplateShowsAloneAtScaleOne) {
    const Result result = composeVideo("sound-only.mov", UISizes(150, 300), std::nullopt, std::nullopt,
                                       {Subtitle("meow", 0)});
    const graphics::Layer& overlay = *result.videoComposition.animationTool->layer;
    ASSERT_EQ(overlay.sublayers().size(), 1u);
    const auto* words = dynamic_cast<const graphics::TextLayer*>(
        overlay.sublayers()[0]->sublayers().at(0)->sublayers().at(0).get());
    ASSERT_NE(words, nullptr);
    EXPECT_EQ(words->font().size, 72);
    EXPECT_FALSE(loggedStartingWith(result, "Template frame="));
}

// An empty main bundle leaves no template movie, so the call must throw MovieComposerError of the
// avFoundation case naming movie_background. Returning normally fails the test.
TEST_F(ComposeVideoTest, AMissingTemplateMovieIsAComposerError) {
    testing::TemporaryDirectory emptyBundle;
    testing::ScopedMainBundle bundle(emptyBundle.path());
    try {
        composeVideo("sound-only.mov", UISizes(156, 285), picture(10, 10), std::nullopt);
        FAIL() << "composed without a template";
    } catch (const MovieComposerError& error) {
        EXPECT_EQ(error.value(), MovieComposerError::Case::avFoundation);
        EXPECT_NE(error.message().find("movie_background"), std::string::npos) << error.message();
    }
}

}  // namespace
}  // namespace calvane
