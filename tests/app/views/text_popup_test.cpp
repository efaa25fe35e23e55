/*
 * Checks TextPopupView inside a full-screen purple backdrop: where its card, scroll area and
 * buttons lie, that close, OK and Escape each dismiss once, and that the title and button are
 * localised. popupScreen builds the screen each test drives through a ViewTester, and tags the
 * popup with the id "popup" so its frame and children can be found. The expected geometry assumes
 * a 393 by 852 screen, of which 59 at the top and 34 at the bottom lie outside the space the card
 * is centred in.
 */
#include "views/text_popup_view.hpp"

#include <unistd.h>

#include <gtest/gtest.h>

#include "concurrency/transaction.hpp"
#include "screen_test_support.hpp"
#include "ui/testing.hpp"
#include "ui/ui.hpp"

namespace quimbel {
namespace {

using testing::LocaleScope;
using ui::testing::rectNear;
using ui::testing::ViewTester;

// Long enough to be taller than the 231-point scroll area, which the indicator and drag checks
// rely on.
const std::string longText =
    "Hold the button and talk to your cat. Quimbel listens, thinks it over and answers in your cat's own "
    "language: a happy trill, a curious mrrow or a sleepy meow. Switch the direction to hear what your cat "
    "has to say to you. Quimbel is made for fun: it does not really understand cats, but your cat may "
    "still enjoy the conversation. Keep the phone close, speak clearly and give your cat a moment to answer. "
    "If nothing happens, try again in a quieter room.";

// onDismiss defaults to a no-op for the tests that never dismiss.
ui::View popupScreen(std::string text, std::function<void()> onDismiss = [] {}) {
    return ui::ZStack({ui::Color::rgb255(40, 24, 90).ignoresSafeArea(),
                       ui::View(TextPopupView{std::move(text), std::move(onDismiss)}).id("popup")});
}

// The white rim of the "OK" button, the one shape of its size.
ui::ViewNode okButtonRim(const ViewTester& tester) {
    // Searches only inside the popup node, so shapes of the backdrop are never matched; sizes are
    // compared within 0.01.
    return tester.findID("popup").find([](const ui::ViewNode& node) {
        return node.kind() == "Shape" && std::abs(node.frame().width() - 118) < 0.01 &&
               std::abs(node.frame().height() - 51) < 0.01;
    });
}

TEST(TextPopupView, TextScrollsInItsAreaAndTheButtonsStayInPlace) {
    LocaleScope locale("en_US.UTF-8");
    for (const std::string& text : {std::string("Meow."), longText}) {
        SCOPED_TRACE(text.substr(0, 12));
        ViewTester tester(popupScreen(text));
        const ui::Rect card = tester.findID("popup").frame();
        // The 287 by 394.61 card is centred across ((393 − 287) / 2 = 53) and in the 852 − 59 − 34
        // = 759 points between the strips, so its top is 59 + (759 − 394.61) / 2 ≈ 241.2.
        EXPECT_TRUE(rectNear(card, {(393 - 287) / 2.0, 59 + (852 - 59 - 34 - 394.61) / 2, 287, 394.61}));

        const auto scroll = tester.findID("popup").findKind("ScrollView");
        ASSERT_TRUE(scroll);
        // The content column lies at the top of the card, moved down by 60.
        const ui::Rect area = scroll.visualFrame();
        // The scroll area is 248 wide, inset (287 − 248) / 2 = 19.5 from each side of the card,
        // and 231 tall.
        EXPECT_TRUE(rectNear(area, {card.minX() + (287 - 248) / 2.0, card.minY() + 60, 248, 231}));
        const auto rim = okButtonRim(tester);
        ASSERT_TRUE(rim);
        // The rim sits 22 below the area; its x is the area's centre minus 113 / 2 rather than 118
        // / 2, so it lies 2.5 right of centred.
        EXPECT_TRUE(rectNear(rim.visualFrame(), {area.midX() - 113 / 2.0, area.maxY() + 22, 118, 51}));

        // The close button at the card's top-right corner, moved by (3, −6); the ribbon above.
        const ui::Rect close = tester.findImage("settings_close").visualFrame();
        EXPECT_NEAR(close.maxX(), card.maxX() + 3, 0.01);
        EXPECT_NEAR(close.minY(), card.minY() - 6, 0.01);
        const ui::Rect ribbon = tester.findImage("infopanel_ribbon").visualFrame();
        EXPECT_NEAR(ribbon.midX(), card.midX(), 0.01);
        EXPECT_NEAR(ribbon.minY(), card.minY() - 35, 0.01);

        const auto body = tester.findText(text);
        ASSERT_TRUE(body);
        // The text starts at the area's top whether it is short or long.
        EXPECT_NEAR(body.visualFrame().minY(), area.minY(), 0.01);

        // Long after any movement, the indicator at the area's trailing edge still says there
        // is more below, while the text is longer than its area. The background's gradient
        // runs from top to bottom, so beside the indicator lies the same colour, or a letter.
        tester.advance(2);
        // Rendered at scale 2, and pixelAt is given the same scale to turn points into pixels.
        const auto bitmap = tester.render(2);
        const auto brightness = [&](ui::Point point) {
            const auto colour = testing::pixelAt(bitmap, point, 2);
            return colour.red + colour.green + colour.blue;
        };
        // The sample row lies 10 points below the area's top.
        const double y = area.minY() + 10;
        // The pixel 4.5 in from the trailing edge is compared with one 14.5 in; being under 85% as
        // bright marks the indicator, which is expected only for the long text.
        EXPECT_EQ(brightness({area.maxX() - 4.5, y}) < 0.85 * brightness({area.maxX() - 14.5, y}), text == longText)
            << "the indicator";
        // The short text fits its area, so there is nothing to scroll.
        if (text != longText) continue;

        tester.writePNG(testing::screensOutput() / "text_popup_long_text.png", 2);
        // Only content taller than its area can scroll, which the drag below needs.
        ASSERT_GT(body.frame().height(), area.height());
        // Dragging up inside the area scrolls the text; the button does not move.
        tester.drag({area.midX(), area.maxY() - 10}, {area.midX(), area.minY() + 10});
        // After the 211-point drag the text's top must lie more than 100 above the area's top.
        EXPECT_LT(tester.findText(text).visualFrame().minY(), area.minY() - 100);
        EXPECT_TRUE(rectNear(okButtonRim(tester).visualFrame(), rim.visualFrame()));
        tester.writePNG(testing::screensOutput() / "text_popup_long_text_scrolled.png", 2);
    }
}

TEST(TextPopupView, CloseOKAndEscapeEachDismissOnceInsideTheDefaultAnimation) {
    LocaleScope locale("en_US.UTF-8");
    // Each control gets its own tester and its own dismissal record.
    for (const std::string control : {"settings_close", "OK", "Escape"}) {
        SCOPED_TRACE(control);
        std::vector<std::optional<concurrency::Animation>> dismissals;
        // Records the current transaction's animation at the moment onDismiss runs, so the test
        // sees which animation the dismissal happens inside.
        ViewTester tester(popupScreen("Meow.", [&dismissals] {
            dismissals.push_back(concurrency::currentTransaction().animation);
        }));
        if (control == "Escape") {
            tester.screen().keyDown(ui::Key::escape);
        } else {
            const auto target = control == "OK" ? tester.findText("OK") : tester.findImage(control);
            ASSERT_TRUE(target);
            tester.tap(target);
        }
        // Exactly one call: a single tap or key press must not dismiss twice.
        ASSERT_EQ(dismissals.size(), 1u);
        EXPECT_EQ(dismissals.front(), concurrency::Animation::defaultAnimation());
    }
}

TEST(TextPopupView, TitleAndButtonAreLocalisedAndALongNameStaysOnOneLine) {
    // A per-process folder for a made-up Esperanto catalogue, removed at the end.
    const auto catalogues = std::filesystem::temp_directory_path() / ("quimbel-popup-locale-" + std::to_string(::getpid()));
    const std::string longName = "Kvimbelo, la granda tradukisto inter katoj kaj homoj";
    // Maps the title to a long name and "OK" to "Bone", so that an overlong title can be checked.
    testing::writeCatalogue(catalogues / "eo" / "LC_MESSAGES" / "quimbel.mo", {{"Quimbel", longName}, {"OK", "Bone"}});
    struct Case {
        const char* locale;
        std::optional<std::filesystem::path> catalogues;
        std::string title;
        std::string ok;
    };
    const Case cases[] = {
        {"en_US.UTF-8", std::nullopt, "Quimbel", "OK"},
        {"ru_RU.UTF-8", std::nullopt, "Квимбел", "ОК"},  // the shipped catalogue
        {"eo.UTF-8", catalogues, longName, "Bone"},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.locale);
        // Only the eo case points the locale at the written catalogue; the others use the shipped
        // catalogues.
        LocaleScope locale(item.locale, item.catalogues);
        ViewTester tester(popupScreen(longText));
        EXPECT_TRUE(tester.findText(item.ok));
        const auto title = tester.findText(item.title);
        ASSERT_TRUE(title);
        const ui::Rect card = tester.findID("popup").frame();
        // The title never grows wider than 161.75, whatever its length.
        EXPECT_LE(title.frame().width(), 161.75 + 0.01);
        EXPECT_NEAR(title.visualFrame().midX(), card.midX(), 0.01);
        // The title is centred over the card and starts 16.96 above the card's top edge.
        EXPECT_NEAR(title.visualFrame().minY(), card.minY() - 16.96, 0.01);
        const auto layout = testing::layoutOf(title);
        EXPECT_EQ(layout.lineCount(), 1);
        // Only the long Esperanto name is cut short, and it still takes a single line.
        EXPECT_EQ(layout.isTruncated(), item.title == longName);
        tester.writePNG(testing::screensOutput() / (std::string("text_popup_") + item.locale + ".png"), 2);
    }
    std::filesystem::remove_all(catalogues);
}

}  // namespace
}  // namespace quimbel
