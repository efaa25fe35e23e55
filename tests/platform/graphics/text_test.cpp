/*
 * Checks text layout and font choice against real installed font files. The app's two families
 * must resolve to their own files for Latin and Cyrillic. One-line text must shrink toward its
 * minimum scale before it is cut, and wrapped text must keep to its width and line limit. Further
 * tests cover how head and tail truncation pick the shown text, even for a string of about 200,000
 * bytes, that tracking widens text yet still fits the size it measured, that text is never read as
 * markup, and where drawn ink and its shadow land.
 */
#include <gtest/gtest.h>

#include "graphics/canvas.hpp"
#include "graphics/font_registry.hpp"
#include "graphics/text.hpp"
#include "graphics_test_support.hpp"

namespace graphics {
namespace {

// Gives a default style in the MakiSans-Regular family, 18 points unless a size is passed; the
// tests that need a different size or setting copy it and change fields.
TextStyle body(double size = 18) {
    TextStyle style;
    style.font = Font::custom("MakiSans-Regular", size);
    return style;
}

TEST(FontRegistryTest, AppFontsAreSetFromTheirOwnFilesInLatinAndCyrillic) {
    ASSERT_TRUE(FontRegistry::shared().hasBundleFonts());
    struct Case {
        const char* family;
        const char* file;
    };
    const Case cases[] = {
        {"Airfool", "/usr/share/fonts/truetype/comfortaa/Comfortaa-Regular.ttf"},
        {"MakiSans-Regular", "/usr/share/fonts/truetype/open-sans/OpenSans-Regular.ttf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.family);
        TextStyle style;
        style.font = Font::custom(c.family, 24);
        // The string mixes Latin, an em dash and Cyrillic, so a single file in fontFiles() shows
        // that every script was drawn from that one file.
        const TextLayout layout("Tap to play — Нажмите, чтобы играть", style);
        // Every glyph, Cyrillic included, comes from the app's font, none from a fallback.
        EXPECT_EQ(layout.fontFiles(), std::vector<std::filesystem::path>{c.file});
        EXPECT_EQ(FontRegistry::shared().fileFor(style.font), std::filesystem::path(c.file));
    }
    // The interface font is the system's sans-serif, whatever it is, and not an app font.
    const auto systemFile = FontRegistry::shared().fileFor(Font::system(17));
    ASSERT_TRUE(systemFile.has_value());
    // Both searches must fail: the system font's path must name neither app font folder.
    EXPECT_EQ(systemFile->string().find("comfortaa"), std::string::npos);
    EXPECT_EQ(systemFile->string().find("open-sans"), std::string::npos);
}

TEST(TextLayoutTest, ShrinksBeforeTruncatingOneLine) {
    TextStyle style = body();
    style.wraps = false;
    const std::string text = "A rather long button title";
    // The natural width is measured without a limit, and each case's limit is a fraction of it, so
    // the cases hold whatever exact width the font gives.
    const double natural = TextLayout(text, style).size().width;
    ASSERT_GT(natural, 100);

    struct Case {
        const char* name;
        double widthFraction;
        double minimumScale;
        TruncationMode truncation;
        double expectedScale;
        bool truncated;
    };
    // With a minimum of 0.8, a limit of 0.9 of the natural width is met by scaling to 0.9. A limit
    // of 0.5 would need 0.5, so the scale stops at 0.8 and the rest is cut. With a minimum of 1.0
    // the text cannot shrink at all.
    const Case cases[] = {
        {"fits as it is", 2.0, 0.8, TruncationMode::tail, 1.0, false},
        {"shrinks to fit", 0.9, 0.8, TruncationMode::tail, 0.9, false},
        {"shrinks to the minimum, then truncates", 0.5, 0.8, TruncationMode::tail, 0.8, true},
        {"truncates at full size without shrinking", 0.5, 1.0, TruncationMode::tail, 1.0, true},
        {"truncates the head", 0.5, 1.0, TruncationMode::head, 1.0, true},
        {"never cut: overflows", 0.5, 1.0, TruncationMode::none, 1.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        style.minimumScaleFactor = c.minimumScale;
        style.truncation = c.truncation;
        const double limit = natural * c.widthFraction;
        const TextLayout layout(text, style, {limit, 100});
        EXPECT_NEAR(layout.scaleFactor(), c.expectedScale, 0.002);
        EXPECT_EQ(layout.isTruncated(), c.truncated);
        EXPECT_EQ(layout.lineCount(), 1);
        // With TruncationMode::none the text keeps its natural width even past the limit.
        if (c.truncation == TruncationMode::none) {
            EXPECT_NEAR(layout.size().width, natural, 0.01);
        } else if (!c.truncated) {
            // Shrunk text uses the width it is given, scaled with the font.
            EXPECT_NEAR(layout.size().width, std::min(natural, limit), natural * 0.003);
        } else {
            EXPECT_LE(layout.size().width, limit);
            // Truncated text must fill more than 60% of the limit, so a cut that drops far more
            // than needed fails here.
            EXPECT_GT(layout.size().width, limit * 0.6);
        }
    }
}

TEST(TextLayoutTest, SizesScaleWithTheFontIndependentOfThePixelGrid) {
    const TextLayout small("Subtitle: one, two", body(18));
    const TextLayout large("Subtitle: one, two", body(72));
    // 72 is four times 18, so both dimensions must be four times larger, within 0.2%.
    EXPECT_NEAR(large.size().width, small.size().width * 4, small.size().width * 4 * 0.002);
    EXPECT_NEAR(large.size().height, small.size().height * 4, small.size().height * 4 * 0.002);
}

TEST(TextLayoutTest, WrapsWithinTheWidthAndHonoursTheLineLimit) {
    const std::string text = "The cat listens to every word you say and answers with a sound of its own";
    const TextLayout wrapped(text, body(), {200, Size::unbounded().height});
    // A 200-point width forces this sentence onto more than two lines.
    EXPECT_GT(wrapped.lineCount(), 2);
    EXPECT_LE(wrapped.size().width, 200);
    EXPECT_FALSE(wrapped.isTruncated());

    TextStyle limited = body();
    limited.lineLimit = 2;
    const TextLayout cut(text, limited, {200, Size::unbounded().height});
    EXPECT_EQ(cut.lineCount(), 2);
    EXPECT_TRUE(cut.isTruncated());
    // Two lines cut from the wrapped text must be as high as two of its average lines, within half
    // a point.
    EXPECT_NEAR(cut.size().height, wrapped.size().height / wrapped.lineCount() * 2, 0.5);

    // The bounding rectangle of two explicit lines is twice a line high.
    const Rect one = boundingRect("A", body(72), {1000, 1000});
    const Rect two = boundingRect("A\nB", body(72), {1000, 1000});
    // The rectangle starts at the origin, so its height alone gives the extent of the lines.
    EXPECT_EQ(two.origin, (Point{0, 0}));
    EXPECT_NEAR(two.height(), one.height() * 2, 0.5);
}

// A text of several lines cut at its head loses its beginning and keeps its end; cut at its tail,
// the other way round.
TEST(TextLayoutTest, SeveralLinesCutAtTheHeadLoseTheirBeginning) {
    const std::string text = "The cat listens to every word you say and answers with a sound of its own";
    TextStyle style = body();
    style.lineLimit = 2;
    for (TruncationMode mode : {TruncationMode::head, TruncationMode::tail}) {
        style.truncation = mode;
        const TextLayout cut(text, style, {200, Size::unbounded().height});
        EXPECT_EQ(cut.lineCount(), 2);
        EXPECT_TRUE(cut.isTruncated());
        const std::string shown = cut.shownText();
        if (mode == TruncationMode::head) {
            EXPECT_TRUE(shown.starts_with("\u2026")) << shown;
            // The ellipsis is stripped, and what follows must be an exact ending of the original
            // text.
            EXPECT_TRUE(text.ends_with(shown.substr(std::string("\u2026").size()))) << shown;
            // The cut is the shortest: one more character would not fit on two lines.
            const std::string longer = "\u2026" + text.substr(text.size() - (shown.size() - 3) - 1);
            // The lambda copies the style with lineLimit set to 0, so the line count of the longer
            // text is not capped at 2.
            EXPECT_GT(TextLayout(longer, [&] { TextStyle free = style; free.lineLimit = 0; return free; }(),
                                 {200, Size::unbounded().height}).lineCount(), 2);
        } else {
            // In tail mode shownText() returns the whole text: the cut happens only when it is
            // drawn.
            EXPECT_EQ(shown, text) << "the tail is cut by pango as it draws";
        }
    }
    style.truncation = TruncationMode::head;
    const TextLayout whole("A short one", style, {200, Size::unbounded().height});
    EXPECT_FALSE(whole.isTruncated());
    // Text that fits keeps its full string with no ellipsis, even in head mode.
    EXPECT_EQ(whole.shownText(), "A short one");
}

// A text far longer than its lines (here about 2.4 million points of text, more than pango can
// add up on one line) is still cut to its lines and its width: at its head it keeps its end,
// at its tail its beginning.
TEST(TextLayoutTest, AVeryLongTextIsCutToItsLines) {
    std::string text;
    // Appends numbered words until the text passes 200,000 bytes, then ends it with "the end" so a
    // head cut can be checked by its ending.
    for (int word = 0; text.size() < 200'000; ++word) text += "meow" + std::to_string(word) + " ";
    text += "the end";
    struct Case {
        const char* name;
        int lineLimit;
        bool wraps;
        TruncationMode truncation;
    };
    const Case cases[] = {
        {"two lines cut at the head", 2, true, TruncationMode::head},
        {"two lines cut at the tail", 2, true, TruncationMode::tail},
        {"one line cut at the head", 1, false, TruncationMode::head},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextStyle style = body(22);
        style.lineLimit = c.lineLimit;
        style.wraps = c.wraps;
        style.truncation = c.truncation;
        style.minimumScaleFactor = 0.8;
        const TextLayout cut(text, style, {274, Size::unbounded().height});
        EXPECT_EQ(cut.lineCount(), c.lineLimit);
        EXPECT_GT(cut.size().width, 200);
        // The width may reach the 274-point limit, with 0.01 of rounding room, and must stay above
        // 200 points.
        EXPECT_LE(cut.size().width, 274 + 0.01);
        EXPECT_TRUE(cut.isTruncated());
        // Text this long cannot fit at any scale, so the scale must sit exactly at the 0.8
        // minimum.
        EXPECT_DOUBLE_EQ(cut.scaleFactor(), 0.8);
        const std::string shown = cut.shownText();
        // The shown text must be a small window of under 10,000 bytes, not the whole 200,000-byte
        // string.
        EXPECT_LT(shown.size(), 10'000u);
        if (c.truncation == TruncationMode::head) {
            EXPECT_TRUE(shown.ends_with("the end")) << shown;
        } else {
            EXPECT_TRUE(text.starts_with(shown)) << shown;
        }
    }
}

TEST(TextLayoutTest, TrackingAddsSpaceAfterEveryCharacter) {
    TextStyle spaced = body();
    spaced.tracking = 2;
    const double plain = TextLayout("PLAYFUL", body()).size().width;
    const double tracked = TextLayout("PLAYFUL", spaced).size().width;
    // "PLAYFUL" has 7 characters, and tracking of 2 adds 2 points after each one, so the width
    // grows by about 14 points, within 2.5.
    EXPECT_NEAR(tracked - plain, 7 * 2, 2.5);
}

TEST(TextLayoutTest, ATrackedTextFitsOnTheLinesItMeasured) {
    for (const double tracking : {0.0, 2.0, 5.0}) {
        for (const char* text : {"Translator", "Two words", "A title that wraps onto a second line"}) {
            SCOPED_TRACE(std::string(text) + " tracked by " + std::to_string(tracking));
            TextStyle style = body(24);
            style.tracking = tracking;
            style.minimumScaleFactor = 0.8;
            const TextLayout free(text, style, {200, Size::unbounded().height});
            // Laid out again in the size it took, as a view is placed in the size it asked for.
            const TextLayout placed(text, style, free.size());
            EXPECT_EQ(placed.lineCount(), free.lineCount());
            EXPECT_DOUBLE_EQ(placed.scaleFactor(), 1);
            EXPECT_FALSE(placed.isTruncated());
            EXPECT_NEAR(placed.size().width, free.size().width, 0.01);
            EXPECT_LE(free.size().width, 200);
        }
    }
}

TEST(TextLayoutTest, TextIsPlainNeverMarkup) {
    const TextLayout tagged("<b>Hi</b> &amp;", body());
    const TextLayout bare("Hi &", body());
    // If the tags and the entity were read, both texts would show "Hi &" at the same width. Read
    // as 15 plain characters against 4, the tagged text is more than twice as wide.
    EXPECT_GT(tagged.size().width, bare.size().width * 2);
}

TEST(TextLayoutTest, DrawsAlignedInItsFrameWithItsShadow) {
    TextStyle style = body(24);
    style.color = Color::white();
    style.alignment = TextAlignment::center;
    // The shadow is offset by (0, 6), which the test expects to show as the same ink 6 pixels
    // lower.
    style.shadow = Shadow{Color::black(1), 0, {0, 6}};
    const TextLayout layout("Meow", style);

    Bitmap bitmap(300, 100);
    Canvas canvas(bitmap);
    layout.draw(canvas, {0, 20, 300, 60});
    Bitmap inkOnly(300, 100);
    Canvas plain(inkOnly);
    // The shadow is removed and the same text is drawn into a second bitmap, giving the ink
    // without its shadow for comparison.
    style.shadow.reset();
    TextLayout(layout.text(), style).draw(plain, {0, 20, 300, 60});

    const Rect text = testing::inkBounds(inkOnly);
    // The text is centred in a frame 300 wide that starts at x 0, so its ink centres near x 150.
    EXPECT_NEAR(text.midX(), 150, 2);
    EXPECT_GE(text.minY(), 20);
    // The shadow is the same ink moved down by 6.
    const Rect withShadow = testing::inkBounds(bitmap);
    EXPECT_NEAR(withShadow.maxY(), text.maxY() + 6, 1);
    // Only the bottom edge moves by the offset, because the top of the ink still comes from the
    // text itself.
    EXPECT_NEAR(withShadow.minY(), text.minY(), 1);
}

}  // namespace
}  // namespace graphics
