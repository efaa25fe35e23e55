/*
 * Renders the introduction's pages through ViewTester and checks their texts, layout, colours and
 * the disclaimer alert. Wording comes from the feature gate in the configuration, or from gettext
 * catalogues written per test into a temporary folder. LocaleScope sets the locale for each case.
 * Pages are walked by tapping the continue button and waiting out the transition, and screenshots
 * of each page go to the screens output folder in English and Russian. The disclaimer checks rely
 * on its 0.3 s delay after the welcome page comes into view.
 */
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "introduction/introduction_emoji_view.hpp"
#include "introduction/introduction_rating_view.hpp"
#include "introduction/introduction_translator_view.hpp"
#include "introduction/introduction_view.hpp"
#include "introduction/introduction_welcome_view.hpp"
#include "screen_services.hpp"
#include "screen_test_support.hpp"
#include "ui/testing.hpp"
#include "ui/ui.hpp"

namespace quimbel {
namespace {

using testing::colorNear;
using testing::LocaleScope;
using testing::pixelAt;
using ui::testing::rectNear;
using ui::testing::ViewTester;

// The introduction's pages in their pager, as the root view shows them.
ui::View introduction() {
    // The finish callback does nothing and requestReview is a no-op, so continuing on the rating
    // page has no effect outside the view.
    return ui::View(IntroductionView([] {})).environment([](ui::Environment& environment) {
        environment.requestReview = [] {};
    });
}

// A catalogue folder of the test's own, removed at the end.
class Catalogues {
public:
    Catalogues() {
        // The folder name holds the test's name and the process id, so neither tests nor
        // concurrent runs share catalogues.
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        folder_ = std::filesystem::temp_directory_path() /
                  (std::string("quimbel-introduction-") + test->name() + "-" + std::to_string(::getpid()));
    }
    ~Catalogues() { std::filesystem::remove_all(folder_); }
    // Writes a binary message catalogue for one language under the shared folder, then returns
    // that folder for LocaleScope to use as the catalogue root. Adding the same language again
    // replaces its file.
    const std::filesystem::path& add(const std::string& language, const std::map<std::string, std::string>& texts) {
        testing::writeCatalogue(folder_ / language / "LC_MESSAGES" / "quimbel.mo", texts);
        return folder_;
    }

private:
    std::filesystem::path folder_;
};

class IntroductionPagesTest : public ::testing::Test {
protected:
    void tapContinue(ViewTester& tester) {
        // Taps the AppButton inside the element with id continue, then waits 0.4 s for the page
        // change to finish.
        tester.tap(tester.findID("continue").findKind("AppButton"));
        tester.advance(0.4);
    }
    // The page with this title is the one in view.
    static bool showsPage(const ViewTester& tester, const std::string& title) {
        const auto node = tester.findText(title);
        // A page out of view can still be in the tree with its texts, so isActive is what picks
        // out the page shown.
        return node && node.isActive();
    }

    testing::ScreenServices services;
};

TEST_F(IntroductionPagesTest, TheWelcomeAndTranslatorPagesSoftenTheirWordingUnderTheGate) {
    LocaleScope locale("en_US.UTF-8");
    struct Case {
        bool locked;
        ui::View page;
        const char* title;
        const char* subtitle;
    };
    // The pages are built directly with the locked flag. The emoji and rating pages take no flag
    // and have a single wording.
    const Case cases[] = {
        {true, IntroductionWelcomeView(true), "Welcome to Quimbel", "Ready to play with your furry friends?"},
        {false, IntroductionWelcomeView(false), "Welcome to Quimbel", "Ready to chat with your furry friends?"},
        {true, IntroductionTranslatorView{true}, "Play with your cat", "Say something fun and play cat sounds!"},
        {false, IntroductionTranslatorView{false}, "Talk to your cat", "Say something fun and translate it to cat speech!"},
        {true, IntroductionEmojiView{}, "Explore cat emoji", "See which sounds your cat loves the most!"},
        {true, IntroductionRatingView{}, "Help us become better", "If you love Quimbel, let us know!"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(std::string(test.subtitle) + (test.locked ? " (locked)" : ""));
        ViewTester tester(test.page);
        EXPECT_TRUE(tester.findText(test.title));
        EXPECT_TRUE(tester.findText(test.subtitle));
    }

    // In the introduction both pages follow the gate: "FeatureGateVersion" equal to the app's
    // version locks the wording.
    for (const bool locked : {true, false}) {
        SCOPED_TRACE(locked ? "introduction, locked" : "introduction, open");
        // "1.0.0" matches the app's version and locks the wording, while "0.9" leaves it open. The
        // translator title is found even though that page is not in view, since findText also
        // reaches pages out of view.
        services.setConfig({{"FeatureGateVersion", locked ? "1.0.0" : "0.9"}});
        ViewTester tester(introduction());
        EXPECT_TRUE(tester.findText(locked ? "Ready to play with your furry friends?" : "Ready to chat with your furry friends?"));
        EXPECT_TRUE(tester.findText(locked ? "Play with your cat" : "Talk to your cat"));
    }
}

TEST_F(IntroductionPagesTest, TitlesLoseTheirDiacriticsExceptInRussianAndSubtitlesKeepThem) {
    Catalogues catalogues;
    // Both languages go into the same folder, so the folder returned by the second add serves
    // every case.
    catalogues.add("fr", {{"Explore cat emoji", "Découvrez les émojis"},
                          {"See which sounds your cat loves the most!", "Quels sons préfère votre chat ?"}});
    const auto& folder = catalogues.add("ru", {{"Explore cat emoji", "Ёжик и йогурт"},
                                               {"See which sounds your cat loves the most!", "Ёжик любит йогурт"}});
    struct Case {
        const char* locale;
        const char* title;
        const char* subtitle;
    };
    // French titles drop their accents while the subtitle keeps them. Russian titles keep letters
    // such as Ё and й.
    const Case cases[] = {
        {"fr_FR.UTF-8", "Decouvrez les emojis", "Quels sons préfère votre chat ?"},
        {"ru_RU.UTF-8", "Ёжик и йогурт", "Ёжик любит йогурт"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.locale);
        LocaleScope locale(test.locale, folder);
        ViewTester tester(IntroductionEmojiView{});
        EXPECT_TRUE(tester.findText(test.title));
        EXPECT_TRUE(tester.findText(test.subtitle));
    }
}

TEST_F(IntroductionPagesTest, LongTextsShrinkWithinTwoLinesBeforeTheTitleIsCut) {
    Catalogues catalogues;
    const std::string medium = "Explore the playful cat emoji and all of their sounds";
    const std::string overlong =
        "Explore the playful cat emoji, every one of their purrs, trills, meows, chirps and hisses, and find the "
        "favourite sound of your furry friend today";
    struct Case {
        std::string title;
        bool shrinks;
        bool cut;
    };
    // The short title fits unscaled. The medium one needs a smaller scale but fits in two lines.
    // The overlong one reaches the 0.7 floor and is still cut.
    const Case cases[] = {{"Explore cat emoji", false, false}, {medium, true, false}, {overlong, true, true}};
    for (const auto& test : cases) {
        SCOPED_TRACE(test.title);
        // The eo catalogue is rewritten each case before LocaleScope opens, so the page reads this
        // case's title. The subtitle is always the overlong text.
        const auto& folder = catalogues.add("eo", {{"Explore cat emoji", test.title},
                                                   {"See which sounds your cat loves the most!", overlong}});
        LocaleScope locale("eo.UTF-8", folder);
        ViewTester tester(IntroductionEmojiView{});
        const auto title = tester.findText(test.title);
        ASSERT_TRUE(title);
        const auto layout = testing::layoutOf(title);
        EXPECT_LE(layout.lineCount(), 2);
        EXPECT_EQ(layout.scaleFactor() < 1, test.shrinks);
        // 0.7 is the smallest scale allowed; 1e-9 absorbs rounding.
        EXPECT_GE(layout.scaleFactor(), 0.7 - 1e-9);
        EXPECT_EQ(layout.isTruncated(), test.cut);
        // 393 is the width of the tester's default screen; 20 points on each side leave 353.
        EXPECT_LE(title.frame().width(), 393 - 40 + 0.01) << "20 points of room on each side";

        const auto subtitle = testing::layoutOf(tester.findText(overlong));
        EXPECT_LE(subtitle.lineCount(), 2);
        // The overlong subtitle always sits at the 0.7 floor.
        EXPECT_NEAR(subtitle.scaleFactor(), 0.7, 1e-6);
    }
}

TEST_F(IntroductionPagesTest, PagesShareOneLayoutOverTheirOwnGradients) {
    struct Case {
        const char* title;
        const char* picture;
        graphics::Color first;
        ui::Point firstAt;
        graphics::Color second;
        ui::Point secondAt;
    };
    // Each page's gradient is checked at two points in screen points: near the top left for the
    // first colour, and near the bottom edge for the second (at the left, right or middle).
    const Case pages[] = {
        {"Welcome to Quimbel", "onboarding_welcome", graphics::Color::rgb255(74, 48, 170), {1, 0.5},
         graphics::Color::rgb255(111, 83, 253), {1, 851.5}},
        {"Talk to your cat", "onboarding_translator", graphics::Color::rgb255(253, 72, 115), {0.5, 0.5},
         graphics::Color::rgb255(165, 69, 208), {392.5, 851.5}},
        {"Explore cat emoji", "onboarding_emoji", graphics::Color::rgb255(255, 120, 128), {0.5, 0.5},
         graphics::Color::rgb255(255, 107, 44), {196.5, 851.5}},
        {"Help us become better", "onboarding_rating", graphics::Color::rgb255(236, 138, 29), {0.5, 0.5},
         graphics::Color::rgb255(178, 13, 120), {196.5, 851.5}},
    };
    // The screen is 852 points high; less the 34-point bottom safe inset, that gives 818.
    const double safeBottom = 852 - 34;
    for (const char* language : {"en", "ru"}) {
        LocaleScope locale(std::string(language) == "ru" ? "ru_RU.UTF-8" : "en_US.UTF-8");
        ViewTester tester(introduction());
        for (int index = 0; index < 4; ++index) {
            const auto& page = pages[index];
            SCOPED_TRACE(std::string(page.picture) + " " + language);
            // The first page is shown at start, and each later page is reached with one more
            // continue.
            if (index > 0) tapContinue(tester);
            tester.writePNG(testing::screensOutput() / ("introduction_" + std::to_string(index + 1) + "_" +
                                                        page.picture + "_" + language + ".png"),
                            2);
            // Russian runs only write screenshots, because the checks below look for the English
            // titles.
            if (std::string(language) == "ru") continue;

            ASSERT_TRUE(showsPage(tester, page.title));
            const auto picture = tester.findImage(page.picture);
            ASSERT_TRUE(picture);
            // The picture is 320 by 340, centred across 393 points ((393 - 320) / 2 = 36.5) and 59
            // from the top, so its bottom is at 399.
            EXPECT_TRUE(rectNear(picture.visualFrame(), {(393 - 320) / 2.0, 59, 320, 340}));
            const auto rays = tester.root().find([](const ui::ViewNode& node) {
                return node.imageName() == "background_rays" && node.isActive();
            });
            ASSERT_TRUE(rays);
            EXPECT_NEAR(rays.visualCenter().x, picture.visualCenter().x, 0.01);
            EXPECT_NEAR(rays.visualCenter().y, picture.visualCenter().y, 0.01);

            // Title over subtitle, 16 apart, centred in the room between 32 below the picture
            // and 79.26 above the safe area's bottom.
            const ui::Rect title = tester.findText(page.title).visualFrame();
            // The subtitle is the active text whose top lies 16 below the title's bottom.
            const ui::Rect subtitle = tester.root()
                                          .find([&](const ui::ViewNode& node) {
                                              return node.text() && node.isActive() &&
                                                     std::abs(node.frame().minY() - (title.maxY() + 16)) < 0.01;
                                          })
                                          .visualFrame();
            EXPECT_GT(subtitle.height(), 0);
            // The gap above runs from the picture's bottom plus 8 + 32 + 8 (399 + 48 = 447) to the
            // title's top. The gap below runs from the subtitle's bottom to 818 - 79.26 - 8 =
            // 730.74. Equal gaps, within half a point, mean the text block is centred in that
            // room.
            const double above = title.minY() - (picture.visualFrame().maxY() + 8 + 32 + 8);
            const double below = (safeBottom - 79.26 - 8) - subtitle.maxY();
            EXPECT_GT(above, 0);
            EXPECT_NEAR(above, below, 0.5);

            // Rendered at scale 1, so pixelAt reads the page at scale 1.
            const auto bitmap = tester.render(1);
            EXPECT_TRUE(colorNear(pixelAt(bitmap, page.firstAt, 1), page.first)) << "the gradient's first colour";
            EXPECT_TRUE(colorNear(pixelAt(bitmap, page.secondAt, 1), page.second)) << "the gradient's second colour";
        }
    }
}

TEST_F(IntroductionPagesTest, TheDisclaimerFollowsTheWelcomePageWhenTheConfigurationAsksForIt) {
    struct Case {
        const char* name;
        bool displayDisclaimer;
        bool previewRun;
    };
    const Case cases[] = {
        {"DisplayDisclaimerAlert on", true, false},
        {"DisplayDisclaimerAlert off", false, false},
        {"preview run", true, true},
    };
    // The expected text must match exactly, including the space that opens the second paragraph.
    const std::string message =
        "Quimbel is an entertainment app designed to simulate playful interactions with your pet.\n\n"
        " The app does not translate or interpret real meanings from cat meows or other animal sounds. Any perceived "
        "translations are fictional and meant purely for entertainment.\n\n"
        "Please use Quimbel as a fun experience, not as a tool for actual communication with pets.";
    LocaleScope locale("en_US.UTF-8");
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // The gate is locked: a preview run still shows the translator page's usual wording.
        services.setConfig({{"DisplayDisclaimerAlert", test.displayDisclaimer ? "true" : "false"},
                            {"FeatureGateVersion", "1.0.0"}});
        // Setting XCODE_RUNNING_FOR_PREVIEWS to 1 makes a preview run. That suppresses the
        // disclaimer and gives the translator page its open wording despite the locked gate.
        if (test.previewRun) ::setenv("XCODE_RUNNING_FOR_PREVIEWS", "1", 1);
        ViewTester tester(introduction());
        const bool shows = test.displayDisclaimer && !test.previewRun;
        auto disclaimerShown = [&tester] { return !tester.screen().presentedLayers().empty(); };

        // The alert is due 0.3 s after the welcome page appears: absent at 0.29 s, and present at
        // 0.31 s when it is expected.
        tester.advance(0.29);
        EXPECT_FALSE(disclaimerShown());
        tester.advance(0.02);
        EXPECT_EQ(disclaimerShown(), shows);
        if (shows) {
            EXPECT_TRUE(tester.findText("Quimbel Disclaimer"));
            EXPECT_TRUE(tester.findText(message));
            tester.advance(0.4);  // the alert fades in
            tester.writePNG(testing::screensOutput() / "introduction_disclaimer_en.png", 2);
            tester.tap(tester.findText("I understand"));
            tester.advance(0.4);
            EXPECT_FALSE(disclaimerShown());
            EXPECT_TRUE(showsPage(tester, "Welcome to Quimbel")) << "closing it leaves the introduction where it was";
        }

        // Back to the welcome page: shown again 0.3 s after it is in view.
        tapContinue(tester);
        EXPECT_TRUE(showsPage(tester, test.previewRun ? "Talk to your cat" : "Play with your cat"));
        // A rightward drag from x 90 to 300 goes back to the welcome page, which starts the 0.3 s
        // delay again.
        tester.drag({90, 300}, {300, 300});
        tester.advance(0.29);
        EXPECT_FALSE(disclaimerShown());
        tester.advance(0.02);
        EXPECT_EQ(disclaimerShown(), shows);
        ::unsetenv("XCODE_RUNNING_FOR_PREVIEWS");
    }
}

TEST_F(IntroductionPagesTest, TheDisclaimerInRussian) {
    services.setConfig({{"DisplayDisclaimerAlert", "true"}});
    LocaleScope locale("ru_RU.UTF-8");
    ViewTester tester(introduction());
    // 0.7 s is past both the 0.3 s delay and the fade-in.
    tester.advance(0.7);
    ASSERT_FALSE(tester.screen().presentedLayers().empty());
    EXPECT_TRUE(tester.findText("Квимбел: предупреждение"));
    EXPECT_TRUE(tester.findText("Понятно"));
    tester.writePNG(testing::screensOutput() / "introduction_disclaimer_ru.png", 2);
}

}  // namespace
}  // namespace quimbel
