/*
 * Tests addSubtitles on its own, given a bare overlay, the movie's end time and a scale. The call
 * must add one clipping band to the overlay holding one box per subtitle, each with a text layer
 * and one animation that decides when it shows. The cases check each animation's begin and
 * duration with its log line, opacity over time, the geometry of band, boxes and text, growth with
 * scale, and the empty case.
 */
#include <gtest/gtest.h>

#include "calvane_test_support.hpp"
#include "foundation/logger.hpp"
#include "graphics/layer.hpp"

namespace calvane {
namespace {

using testing::ComposerSteps;

// A flipped overlay with no sublayers, like the one composeVideo builds, so the band added by
// addSubtitles is its only sublayer.
std::shared_ptr<graphics::Layer> makeOverlay(double width, double height) {
    auto overlay = std::make_shared<graphics::Layer>();
    overlay->setFrame({0, 0, width, height});
    overlay->setGeometryFlipped(true);
    return overlay;
}

// The log line expected for one subtitle; %f writes six decimals, so 0.7 appears as 0.700000.
std::string visibleLine(const std::string& text, double begin, double duration) {
    char line[200];
    std::snprintf(line, sizeof line, "Subtitle for \"%s\" visible from %fs for %fs", text.c_str(), begin, duration);
    return line;
}

// Offsets as given per subtitle, the movie's end time, and the begin and duration expected for
// each subtitle.
struct TimingCase {
    std::vector<double> offsets;
    double endTime;
    std::vector<double> begins;
    std::vector<double> durations;
};

class SubtitleTimingTest : public ::testing::TestWithParam<TimingCase> {};

TEST_P(SubtitleTimingTest, EachSubtitleShowsFromItsBeginUntilTheNextOne) {
    const TimingCase& example = GetParam();
    std::vector<Subtitle> subtitles;
    for (std::size_t index = 0; index < example.offsets.size(); ++index) {
        subtitles.emplace_back("line " + std::to_string(index), example.offsets[index]);
    }
    auto composer = std::make_shared<ComposerSteps>();
    auto overlay = makeOverlay(1080, 1080);
    foundation::LogCapture log;

    // Scale 1 keeps the 72-point default text.
    composer->addSubtitles(subtitles, *overlay, example.endTime, 1);

    const auto& band = overlay->sublayers().at(0);
    ASSERT_EQ(band->sublayers().size(), subtitles.size());
    std::vector<std::string> expectedLines;
    for (std::size_t index = 0; index < subtitles.size(); ++index) {
        const auto& animations = band->sublayers()[index]->animations();
        ASSERT_EQ(animations.size(), 1u);
        EXPECT_NEAR(animations[0].beginTime, example.begins[index], 1e-9) << "subtitle " << index;
        EXPECT_NEAR(animations[0].duration, example.durations[index], 1e-9) << "subtitle " << index;
        expectedLines.push_back(visibleLine(subtitles[index].text, example.begins[index], example.durations[index]));
    }
    // The log must hold exactly one visibility line per subtitle, in order, and nothing else.
    EXPECT_EQ(log.messages("MovieComposer"), expectedLines);
}

// With 1.5, 2.0, 1.0 the first begins at 1.5 − 0.8 = 0.7, the next at 0.7 + 2.0 = 2.7, and the
// third at 2.7 + 1.0 = 3.7. Each lasts until the next begins and the last until 10, giving 2.0,
// 1.0 and 6.3. With 0.5, 1.0 the first would begin at −0.3, is held at 0, and the second begins at
// 0 + 1.0.
INSTANTIATE_TEST_SUITE_P(
    Offsets, SubtitleTimingTest,
    ::testing::Values(
        // Two or more: all begin 0.8 s earlier than their offsets add up to.
        TimingCase{{1.5, 2.0, 1.0}, 10, {0.7, 2.7, 3.7}, {2.0, 1.0, 6.3}},
        // ... but the first never before the start of the movie, and the rest follow it.
        TimingCase{{0.5, 1.0}, 10, {0.0, 1.0}, {1.0, 9.0}},
        // One alone keeps its offset.
        TimingCase{{2.0}, 10, {2.0}, {8.0}},
        TimingCase{{0.3}, 10, {0.3}, {9.7}}));

TEST(SubtitleVisibilityTest, ShowsUntilNinetyNinePercentOfItsSlotAndNeverBeforeItsBegin) {
    auto composer = std::make_shared<ComposerSteps>();
    auto overlay = makeOverlay(1080, 1080);
    composer->addSubtitles({Subtitle("meow", 2.0)}, *overlay, 10, 1);
    const auto& subtitle = *overlay->sublayers().at(0)->sublayers().at(0);

    for (auto [time, opacity] : std::vector<std::pair<double, double>>{
             {0, 0}, {1.99, 0}, {2.0, 1}, {9.9, 1}, {9.93, 0}, {10, 0}, {30, 0}}) {
        EXPECT_EQ(subtitle.presentation(time).opacity, opacity) << "at " << time << " s";
    }
}

TEST(SubtitleVisibilityTest, ASubtitleThatBeginsAtOrAfterTheEndNeverShows) {
    auto composer = std::make_shared<ComposerSteps>();
    auto overlay = makeOverlay(1080, 1080);
    foundation::LogCapture log;
    // The second begins at 4.2 + 6 = 10.2, after the movie's end at 10.
    composer->addSubtitles({Subtitle("first", 5), Subtitle("late", 6)}, *overlay, 10, 1);

    // Its duration of 10 − 10.2 = −0.2 is logged as it is, and the subtitle stays hidden at every
    // time.
    const auto& late = *overlay->sublayers().at(0)->sublayers().at(1);
    for (double time : {0.0, 9.99, 10.0, 10.2, 10.3, 40.0}) {
        EXPECT_EQ(late.presentation(time).opacity, 0) << "at " << time << " s";
    }
    EXPECT_TRUE(log.contains(visibleLine("late", 10.2, -0.2)));
}

// In a 1080 by 720 overlay the band is inset 16 at the sides and bottom, 1048 wide, and as tall as
// the two-line subtitle needs.
TEST(SubtitleLayoutTest, TheBandSitsAboveTheBottomEdgeAndTheTextAtTheBottomOfItsBox) {
    auto composer = std::make_shared<ComposerSteps>();
    auto overlay = makeOverlay(1080, 720);
    composer->addSubtitles({Subtitle("Hello", 0), Subtitle("Two\nlines", 1)}, *overlay, 10, 1);

    const auto& band = *overlay->sublayers().at(0);
    const double box = band.bounds().height();
    // Two lines of 72-point text.
    EXPECT_GT(box, 2 * 72.0);
    EXPECT_LT(box, 2 * 72.0 * 1.5);
    EXPECT_EQ(band.frame(), graphics::Rect(16, 720 - box - 16, 1048, box));
    EXPECT_TRUE(band.masksToBounds());

    for (const auto& subtitle : band.sublayers()) {
        // Each box is inset 16 within the band, 1016 wide, and starts hidden until its animation
        // shows it.
        EXPECT_EQ(subtitle->frame(), graphics::Rect(16, -16, 1016, box));
        EXPECT_TRUE(subtitle->masksToBounds());
        EXPECT_EQ(subtitle->opacity(), 0);
        const auto* words = dynamic_cast<const graphics::TextLayer*>(subtitle->sublayers().at(0).get());
        ASSERT_NE(words, nullptr);
        const graphics::Rect frame = words->frame();
        // Centred in the band's width (so one indent right of the picture's centre), its
        // bottom on the bottom of the box.
        EXPECT_NEAR(frame.midX(), 1048 / 2.0, 1e-9);
        EXPECT_NEAR(frame.maxY(), box, 1e-9);
        EXPECT_EQ(words->font().size, 72);
        EXPECT_EQ(words->alignment(), graphics::TextAlignment::center);
        EXPECT_TRUE(words->isWrapped());
        EXPECT_EQ(words->foregroundColor(), graphics::Color::white());
    }
    const auto* oneLine = dynamic_cast<const graphics::TextLayer*>(band.sublayers()[0]->sublayers()[0].get());
    const auto* twoLines = dynamic_cast<const graphics::TextLayer*>(band.sublayers()[1]->sublayers()[0].get());
    EXPECT_EQ(oneLine->string(), "Hello");
    // The one-line text is shorter than the box and sits at its bottom, while the two-line text
    // fills it.
    EXPECT_LT(oneLine->frame().height(), box * 0.75);
    EXPECT_NEAR(twoLines->frame().height(), box, 1e-6);
}

TEST(SubtitleLayoutTest, TheScaleEnlargesTheTextAndTheBand) {
    auto composer = std::make_shared<ComposerSteps>();
    auto normal = makeOverlay(1080, 1080);
    auto larger = makeOverlay(1080, 1080);
    composer->addSubtitles({Subtitle("Purr", 0)}, *normal, 5, 1);
    composer->addSubtitles({Subtitle("Purr", 0)}, *larger, 5, 1.5);

    const auto& normalBand = *normal->sublayers().at(0);
    const auto& largerBand = *larger->sublayers().at(0);
    const auto* words = dynamic_cast<const graphics::TextLayer*>(largerBand.sublayers().at(0)->sublayers().at(0).get());
    ASSERT_NE(words, nullptr);
    // 72 × 1.5 = 108 points, and the band's height grows by roughly the same factor.
    EXPECT_EQ(words->font().size, 108);
    EXPECT_NEAR(largerBand.bounds().height() / normalBand.bounds().height(), 1.5, 0.1);
}

TEST(SubtitleLayoutTest, NoSubtitlesLeaveAnEmptyClippingBandAndNoLogLines) {
    auto composer = std::make_shared<ComposerSteps>();
    auto overlay = makeOverlay(1080, 1080);
    foundation::LogCapture log;
    composer->addSubtitles({}, *overlay, 10, 1);

    // Even with no subtitles the clipping band is added, empty, and nothing is logged.
    ASSERT_EQ(overlay->sublayers().size(), 1u);
    EXPECT_TRUE(overlay->sublayers()[0]->sublayers().empty());
    EXPECT_TRUE(overlay->sublayers()[0]->masksToBounds());
    EXPECT_TRUE(log.messages("MovieComposer").empty());
}

}  // namespace
}  // namespace calvane
