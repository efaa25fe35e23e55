/*
 * Checks three text helpers. describe() prints each geometry number as its shortest decimal and
 * adds ".0" to whole values. For a list of subtitles, describe() quotes and escapes each text.
 * fileSize() returns a file's byte count and throws foundation::Error when the file is absent.
 */
#include <fstream>

#include <gtest/gtest.h>

#include "calvane/geometry_text.hpp"
#include "calvane/subtitle.hpp"
#include "calvane_test_support.hpp"
#include "file_size.hpp"
#include "foundation/error.hpp"

namespace calvane {
namespace {

TEST(GeometryTextTest, NumbersAreShortestDecimalsWithAPointZeroOnWholeOnes) {
    EXPECT_EQ(describe(graphics::Rect(840, 40, 200, 100)), "[840.0:40.0 200.0x100.0]");
    EXPECT_EQ(describe(graphics::Size{1080, 1920}), "1080.0x1920.0");
    EXPECT_EQ(describe(graphics::Point{0.5, -2}), "0.5:-2.0");
    // No fixed precision or exponent form is used: 1e-3 prints as 0.001, and 591.1578947368421
    // keeps every digit.
    EXPECT_EQ(describe(graphics::Rect(0.1, 591.1578947368421, 1e-3, 3)), "[0.1:591.1578947368421 0.001x3.0]");
}

TEST(SubtitleTextTest, ListsShowEachSubtitleWithItsTextQuoted) {
    const std::vector<Subtitle> subtitles = {Subtitle("Hello \"kitty\"", 1.5), Subtitle("", -1)};
    // The inner quotes come out backslash-escaped, and an offset of -1 gets the same ".0" as the
    // geometry numbers.
    EXPECT_EQ(describe(subtitles),
              "[Subtitle(text: \"Hello \\\"kitty\\\"\", offset: 1.5), Subtitle(text: \"\", offset: -1.0)]");
    EXPECT_EQ(describe(std::vector<Subtitle>{}), "[]");
}

TEST(FileSizeTest, ReadsTheSizeAndFailsForAMissingFile) {
    testing::TemporaryDirectory folder;
    // An ofstream that is opened and closed at once leaves a zero-byte file, which gives the 0
    // case next to the five-byte one.
    std::ofstream(folder / "empty.mov").close();
    std::ofstream(folder / "five.mov") << "12345";

    EXPECT_EQ(fileSize(foundation::URL::fileURL(folder / "empty.mov")), 0);
    EXPECT_EQ(fileSize(foundation::URL::fileURL(folder / "five.mov")), 5);
    EXPECT_THROW(fileSize(foundation::URL::fileURL(folder / "missing.mov")), foundation::Error);
}

}  // namespace
}  // namespace calvane
