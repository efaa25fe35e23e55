/*
 * Tests Image loading and drawing against files written into a temporary folder or taken from
 * fixtures. writePNG writes solid red bitmaps, so each test can check both the reported point size
 * and that the pixels survive rescaling. The tests cover the @Nx scale suffix, Bundle lookup by
 * name with its preference for the sharpest file, SVG sizing and sharp rendering through Canvas,
 * and the error and single log line that each unreadable file produces.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "foundation/bundle.hpp"
#include "foundation/logger.hpp"
#include "graphics/canvas.hpp"
#include "graphics/error.hpp"
#include "graphics/image.hpp"
#include "graphics_test_support.hpp"

namespace graphics {
namespace {

using testing::colorNear;
using testing::fixture;
using testing::TemporaryDirectory;

// Fills the whole bitmap with pure red, so any pixel read back at any scale is expected to be red.
void writePNG(const std::filesystem::path& path, int width, int height) {
    Bitmap bitmap(width, height);
    bitmap.fill(Color::rgb(1, 0, 0));
    bitmap.writePNG(path);
}

// Writes text with no image header, giving a file that exists but cannot be decoded; the temporary
// stream is flushed and closed at the end of the statement.
void writeText(const std::filesystem::path& path, const std::string& text) { std::ofstream(path) << text; }

// Every case is the same 40 × 20-point badge: the pixel width divided by the scale from the @Nx
// suffix, e.g. 120 / 3 = 40, must come back as the size, and no suffix means scale 1.
TEST(ImageTest, BitmapNamesWithAScaleSuffixReportPoints) {
    TemporaryDirectory folder;
    struct Case {
        const char* file;
        int pixelWidth;
        int pixelHeight;
        double scale;
    };
    const Case cases[] = {
        {"badge.png", 40, 20, 1},
        {"badge@2x.png", 80, 40, 2},
        {"badge@3x.png", 120, 60, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        writePNG(folder.path() / c.file, c.pixelWidth, c.pixelHeight);
        const Image image = Image::fromFile(folder.path() / c.file);
        EXPECT_EQ(image.size(), (Size{40, 20}));
        EXPECT_EQ(image.scale(), c.scale);
        // Without an argument, bitmap() is expected to hand back the file's own pixels, e.g. 80
        // wide for @2x.
        EXPECT_EQ(image.bitmap()->width(), c.pixelWidth);
        // A bitmap at any scale has the points times that scale in pixels.
        const auto atOne = image.bitmap(1);
        EXPECT_EQ(atOne->width(), 40);
        EXPECT_EQ(atOne->height(), 20);
        // (20, 10) is the centre of the 40 × 20 result, so the red must survive downsampling from
        // 120 × 60 as well as the 1× case.
        EXPECT_TRUE(colorNear(atOne->pixel(20, 10), Color::rgb(1, 0, 0)));
    }
}

// Both files hold the same 30-point picture; a bare name is expected to pick the @2x file and to
// give an Image equal to a second lookup of the same name.
TEST(ImageTest, NamedPrefersTheSharpestBitmapAndSharesIt) {
    TemporaryDirectory folder;
    writePNG(folder.path() / "paw.png", 30, 30);
    writePNG(folder.path() / "paw@2x.png", 60, 60);
    const foundation::Bundle bundle(folder.path());

    const std::optional<Image> image = Image::named("paw", bundle);
    ASSERT_TRUE(image.has_value());
    // 60 pixels at scale 2 give the 30-point size checked next.
    EXPECT_EQ(image->scale(), 2);
    EXPECT_EQ(image->size(), (Size{30, 30}));
    EXPECT_EQ(*Image::named("paw", bundle), *image);
    // By full file name too.
    ASSERT_TRUE(Image::named("paw.png", bundle).has_value());
    // A name with an extension picks exactly that file, so the 1× bitmap comes back even though an
    // @2x file exists.
    EXPECT_EQ(Image::named("paw.png", bundle)->scale(), 1);
}

// The fixture is expected to be 40 × 20 points with a red left half and a blue right half.
TEST(ImageTest, SvgHasItsDocumentSizeAndRendersAtAnyScale) {
    const Image image = Image::fromFile(fixture("halves.svg"));
    EXPECT_TRUE(image.isVector());
    EXPECT_EQ(image.size(), (Size{40, 20}));

    // Scale 3 turns 40 × 20 points into 120 × 60 pixels; x 10 and x 110 lie well inside the left
    // and right halves at mid height.
    const auto sharp = image.bitmap(3);
    EXPECT_EQ(sharp->width(), 120);
    EXPECT_EQ(sharp->height(), 60);
    EXPECT_TRUE(colorNear(sharp->pixel(10, 30), Color::rgb(1, 0, 0)));
    EXPECT_TRUE(colorNear(sharp->pixel(110, 30), Color::rgb(0, 0, 1)));

    // Without width and height the view box gives the size.
    EXPECT_EQ(Image::fromFile(fixture("view-box-only.svg")).size(), (Size{30, 60}));
}

// scale(4, 4) maps the 40 × 20-point rect onto the whole 160 × 80 bitmap, so the halves meet at
// pixel column 80.
TEST(ImageTest, CanvasDrawsAnSvgSharplyAtTheSurfaceResolution) {
    const Image image = Image::fromFile(fixture("halves.svg"));
    Bitmap bitmap(160, 80);
    Canvas canvas(bitmap);
    canvas.scale(4, 4);
    canvas.drawImage(image, {0, 0, 40, 20});
    // The boundary between the halves is one sharp pixel column, not a blur of a small bitmap.
    EXPECT_TRUE(colorNear(bitmap.pixel(78, 40), Color::rgb(1, 0, 0)));
    // Pixels 78 and 81 are only a column or two from the edge; a 40-pixel-wide raster stretched
    // four times would spread the edge over several pixels and miss these colours.
    EXPECT_TRUE(colorNear(bitmap.pixel(81, 40), Color::rgb(0, 0, 1)));
}

// Each bad file must raise GraphicsError with the expected code and the file name in its
// description, and must log exactly one error.
TEST(ImageTest, MissingOrBrokenFilesAreReportedNotFatal) {
    TemporaryDirectory folder;
    writeText(folder.path() / "broken.png", "not a picture");
    // The tag is cut off, so the SVG cannot be parsed.
    writeText(folder.path() / "broken.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" ");
    // Well formed, but with no width, height or view box, so no size can be found.
    writeText(folder.path() / "sizeless.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>");
    {
        // The inner block closes `truncated` at its end, flushing the half-file to disk before any
        // case reads it.
        std::ofstream truncated(folder.path() / "truncated.png", std::ios::binary);
        writePNG(folder.path() / "whole.png", 64, 64);
        std::ifstream whole(folder.path() / "whole.png", std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(whole)), {});
        // Half the bytes of a valid 64 × 64 PNG: the header is intact but the image data ends
        // early.
        truncated << bytes.substr(0, bytes.size() / 2);
    }
    struct Case {
        const char* file;
        GraphicsError::Code code;
    };
    const Case cases[] = {
        {"missing.png", GraphicsError::fileNotFound},
        {"broken.png", GraphicsError::unreadableFile},
        {"truncated.png", GraphicsError::unreadableFile},
        {"broken.svg", GraphicsError::unreadableFile},
        {"sizeless.svg", GraphicsError::unreadableFile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // A fresh capture for each case, so the count below covers only the lines this one file
        // logs.
        foundation::LogCapture log;
        try {
            Image::fromFile(folder.path() / c.file);
            // Reached only if fromFile returns normally, which every case here treats as a
            // failure.
            ADD_FAILURE() << "no error";
        } catch (const GraphicsError& error) {
            EXPECT_EQ(error.code(), c.code);
            EXPECT_NE(error.localizedDescription().find(c.file), std::string::npos);
        }
        // Each failure logs exactly one line; its level and category are checked next.
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_EQ(log.lines()[0].level, foundation::LogLevel::error);
        EXPECT_EQ(log.lines()[0].category, "Image");
    }

    // named reports failure as an empty optional instead of throwing; together, the two failed
    // lookups below must log exactly two lines.
    foundation::LogCapture log;
    const foundation::Bundle bundle(folder.path());
    EXPECT_FALSE(Image::named("nothing-here", bundle).has_value());
    // Only unreadable files are named "broken" here, so this lookup fails on decoding, not on
    // finding a file.
    EXPECT_FALSE(Image::named("broken", bundle).has_value());
    EXPECT_EQ(log.lines().size(), 2u);
}

}  // namespace
}  // namespace graphics
