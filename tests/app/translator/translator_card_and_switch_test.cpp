// The card shown while a result is made and the direction switch: layout, texts in English and
// Russian, the wording gate, taps and the flip's animation; rendered for a person to look at.
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/app_access.hpp"
#include "app_test_support.hpp"
#include "concurrency/observable.hpp"
#include "foundation/locale.hpp"
#include "registry/registry.hpp"
#include "screen_test_support.hpp"
#include "translator/direction_switch_view.hpp"
#include "translator/translation_in_progress_view.hpp"
#include "ui/testing.hpp"
#include "ui/ui.hpp"
#include "views/display_title.hpp"
#include "views/translation_background_view.hpp"

namespace quimbel {
namespace {

namespace fs = std::filesystem;
using testing::LocaleScope;
using ui::testing::rectNear;
using ui::testing::ViewTester;

std::vector<ui::ViewNode> shapesOfSize(const ui::ViewNode& node, double width, double height) {
    // Shapes are matched by size within 0.01, because the plate, frame and column differ only in
    // their dimensions.
    return node.findAll([=](const ui::ViewNode& found) {
        return found.kind() == "Shape" && std::abs(found.frame().width() - width) < 0.01 &&
               std::abs(found.frame().height() - height) < 0.01;
    });
}

// ---- The card while a result is made

TEST(TranslationInProgressView, CardLayoutAndWordingInBothLanguages) {
    // One locale and gate combination: `locked` selects the Simulator wording instead of the
    // Translator wording, the three strings are the texts expected on screen, and `picture` names
    // the PNG that is written.
    struct Case {
        const char* locale;
        bool locked;
        std::string title;
        std::string ribbon;
        std::string processing;
        const char* picture;
    };
    const Case cases[] = {
        {"en_US.UTF-8", false, "Translator", "Translation", "processing…", "progress_card_translator_en.png"},
        {"en_US.UTF-8", true, "Simulator", "Simulation", "processing…", "progress_card_simulator_en.png"},
        {"ru_RU.UTF-8", false, "Переводчик", "Перевод", "обработка…", "progress_card_translator_ru.png"},
        {"ru_RU.UTF-8", true, "Симулятор", "Симуляция", "обработка…", "progress_card_simulator_ru.png"},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.picture);
        // The scope sets the locale for this iteration only, so the view is built under that
        // case's language.
        LocaleScope locale(item.locale);
        ViewTester tester(TranslationInProgressView{item.locked});
        tester.writePNG(testing::screensOutput() / item.picture, 2);

        const auto title = tester.findText(item.title);
        ASSERT_TRUE(title);
        // The title sits at the top of the safe area and is centred on the 393 width at 196.5, in
        // Airfool 24 with tracking 2.
        EXPECT_NEAR(title.frame().minY(), 59, 0.01) << "at the top of the safe area";
        EXPECT_NEAR(title.frame().midX(), 393 / 2.0, 0.01);
        EXPECT_EQ(title.textStyle().font, graphics::Font::custom("Airfool", 24));
        EXPECT_DOUBLE_EQ(title.textStyle().tracking, 2);

        // The card group is centred in the safe area; plate, frame and column share its top.
        const double top = 59 + (852 - 59 - 34 - 272) / 2.0;
        const double left = (393 - 290) / 2.0;
        const auto root = tester.root();
        // Exactly one shape of each size must exist. The column is 284 × 260.79 at (54.5, 305.5),
        // 3 points inside the plate.
        ASSERT_EQ(shapesOfSize(root, 290, 272).size(), 1u);
        EXPECT_TRUE(rectNear(shapesOfSize(root, 290, 272)[0].frame(), {left, top, 290, 272}));
        ASSERT_EQ(shapesOfSize(root, 290, 266.79).size(), 1u);
        EXPECT_TRUE(rectNear(shapesOfSize(root, 290, 266.79)[0].frame(), {left, top, 290, 266.79}));
        ASSERT_EQ(shapesOfSize(root, 284, 260.79).size(), 1u);
        EXPECT_TRUE(rectNear(shapesOfSize(root, 284, 260.79)[0].frame(), {left + 3, top + 3, 284, 260.79}));

        const auto avatar = tester.findImage("avatar_pet");
        ASSERT_TRUE(avatar);
        // The avatar's visual frame is 113 × 113 at (140, 332.5).
        EXPECT_TRUE(rectNear(avatar.visualFrame(), {(393 - 113) / 2.0, top + 30, 113, 113})) << "moved 30 down";
        const auto waveform = tester.findKind("LottieView");
        ASSERT_TRUE(waveform);
        // The waveform is 190 × 103 at (101.5, 425.5), so it starts 20 points above the bottom of
        // the cat.
        EXPECT_TRUE(rectNear(waveform.visualFrame(), {(393 - 190) / 2.0, top + 30 + 113 - 20, 190, 103}))
            << "overlapping the cat by 20";
        const auto processing = tester.findText(item.processing);
        ASSERT_TRUE(processing);
        // 425.5 + 103 − 20 = 508.5: the caption also overlaps the waveform by 20.
        EXPECT_NEAR(processing.visualFrame().minY(), top + 30 + 113 - 20 + 103 - 20, 0.01);
        EXPECT_EQ(processing.textStyle().font, graphics::Font::custom("MakiSans-Regular", 14));

        const auto ribbon = tester.findImage("processing_ribbon");
        ASSERT_TRUE(ribbon);
        // The ribbon starts 35 points above the card, at 267.5, and its text starts at 285.54.
        EXPECT_NEAR(ribbon.visualFrame().minY(), top - 35, 0.01);
        EXPECT_NEAR(ribbon.visualFrame().midX(), 393 / 2.0, 0.01);
        const auto ribbonText = tester.findText(item.ribbon);
        ASSERT_TRUE(ribbonText);
        EXPECT_NEAR(ribbonText.visualFrame().minY(), top - 16.96, 0.01);
        // The ribbon text may be at most 161.75 wide, which is the limit the long-text test below
        // pushes against.
        EXPECT_LE(ribbonText.frame().width(), 161.75 + 0.01);
        EXPECT_EQ(ribbonText.textStyle().font, graphics::Font::custom("MakiSans-Regular", 20));

        // Nothing on the card takes a tap.
        EXPECT_FALSE(tester.findKind("Button"));
    }
}

TEST(TranslationInProgressView, OnlyTheTitleLosesItsAccentsAndLongTextsShrinkThenCut) {
    // The catalogue directory is named by process id, so concurrent runs do not share files. It is
    // removed at the end of the test.
    const auto catalogues = fs::temp_directory_path() / ("quimbel-progress-card-" + std::to_string(::getpid()));
    testing::writeCatalogue(catalogues / "fr" / "LC_MESSAGES" / "quimbel.mo",
                            {{"Translator", "Traducteur f\xC3\xA9lin"},
                             {"Translation", "Traduction f\xC3\xA9line extraordinairement longue"},
                             {"processing…", "pr\xC3\xA9paration de la vid\xC3\xA9o du chat, qui prend un certain temps"}});
    LocaleScope locale("fr_FR.UTF-8", catalogues);
    ViewTester tester(TranslationInProgressView{false});
    tester.writePNG(testing::screensOutput() / "progress_card_long_texts_fr.png", 2);
    // Only the title loses its accents ("félin" becomes "felin"); the ribbon and caption below are
    // found with their accents intact.
    EXPECT_TRUE(tester.findText("Traducteur felin"));
    const auto ribbon = tester.findText("Traduction f\xC3\xA9line extraordinairement longue");
    const auto processing = tester.findText("pr\xC3\xA9paration de la vid\xC3\xA9o du chat, qui prend un certain temps");
    ASSERT_TRUE(ribbon && processing);
    for (const auto& text : {ribbon, processing}) {
        const auto layout = testing::layoutOf(text);
        // Both long texts stay on one line after shrinking to 0.8 of their size, and are then
        // truncated.
        EXPECT_EQ(layout.lineCount(), 1);
        EXPECT_TRUE(layout.isTruncated());
        EXPECT_NEAR(layout.scaleFactor(), 0.8, 0.01);
    }
    EXPECT_LE(ribbon.frame().width(), 161.75 + 0.01);
    EXPECT_LE(processing.frame().width(), 268 + 0.01);
    fs::remove_all(catalogues);
}

TEST(TranslationInProgressCover, ReadsTheWordingGateWhenItsContentIsBuilt) {
    LocaleScope locale("en_US.UTF-8");
    testing::TemporaryAppHome home;
    // The app's short version is 2.0, which the gate values below are compared against.
    home.writeInfo({{"CFBundleShortVersionString", foundation::PropertyListValue(std::string("2.0"))}});
    common::sharedRegistry().registerService<AppAccess>(AppAccess{});
    // With a gate equal to the app version the cover shows "Simulator"; with gate 1.0 it shows
    // "Translator".
    for (const auto& [gate, title] : {std::pair{"2.0", "Simulator"}, std::pair{"1.0", "Translator"}}) {
        SCOPED_TRACE(gate);
        testing::registerConfig({{"FeatureGateVersion", gate}});
        // A new cover is built after each config write, so its content reads the current gate.
        ViewTester tester(TranslationInProgressCover{});
        EXPECT_TRUE(tester.findText(title));
    }
}

// ---- The direction switch

struct ModeModel : concurrency::ObservableObject {
    concurrency::Published<TranslationMode> mode{*this, TranslationMode::human};
    // Records every value written through the binding, in order, including writes made by taps.
    std::vector<TranslationMode> writes;
};

// The switch over the translator's background, bound to a model that notes every write.
struct SwitchHost {
    ui::ObservedObject<ModeModel> model;
    // May be empty; one test passes `{}` to check that the switch then only writes.
    std::function<void()> callback;

    ui::View body() const {
        std::weak_ptr<ModeModel> weak = model.get();
        const ui::Binding<TranslationMode> mode([weak] { return weak.lock()->mode.get(); },
                                                [weak](TranslationMode value) {
                                                    auto shared = weak.lock();
                                                    // The value is recorded before it is published, so
                                                    // `writes` holds it by the time any observer runs.
                                                    shared->writes.push_back(value);
                                                    shared->mode = value;
                                                });
        // The switch carries the id "switch", which the tests use as the tap target.
        return ui::ZStack({ui::View(TranslationBackgroundView{}), ui::View(DirectionSwitchView{mode, callback}).id("switch")});
    }
};

struct SideNodes {
    ui::ViewNode picture;
    ui::ViewNode caption;
};

// The side of the switch placed at the left or the right, by its picture.
SideNodes side(const ViewTester& tester, const std::string& picture, const std::string& caption) {
    // The nodes are found by picture name and caption text, not by position, so which side is left
    // or right is up to the caller to check.
    return {tester.findImage(picture), tester.findText(caption)};
}

TEST(DirectionSwitchView, ShowsTheCurrentDirectionOnTheLeftAndAFlipSwapsThem) {
    for (const char* language : {"en", "ru"}) {
        SCOPED_TRACE(language);
        const bool russian = std::string(language) == "ru";
        LocaleScope locale(russian ? "ru_RU.UTF-8" : "en_US.UTF-8");
        const std::string human = russian ? "человек" : "human";
        const std::string cat = russian ? "кошка" : "cat";
        auto model = std::make_shared<ModeModel>();
        std::vector<TranslationMode> seenByCallback;
        // The callback records the model's mode at the moment it runs, which shows whether it runs
        // after the write.
        ViewTester tester(SwitchHost{model, [model, &seenByCallback] { seenByCallback.push_back(model->mode.get()); }});

        const ui::Rect row = tester.findID("switch").frame();
        const auto left = side(tester, "mode_human", human);
        const auto right = side(tester, "mode_pet", cat);
        ASSERT_TRUE(left.picture && left.caption && right.picture && right.caption);
        EXPECT_LT(left.picture.frame().midX(), right.picture.frame().midX());
        EXPECT_EQ(left.caption.textStyle().font, graphics::Font::custom("MakiSans-Regular", 16));
        // The current side, the knob and the other side, 20 apart; discs of 60 with a 58 face at
        // the row's top, the knob 15 below it.
        const auto expectRow = [&](const std::string& current, const std::string& other) {
            const ui::Rect first = tester.findID("current-" + current).frame();
            const ui::Rect knob = tester.findID("knob").frame();
            const ui::Rect second = tester.findID("other-" + other).frame();
            EXPECT_NEAR(first.minX(), row.minX(), 0.01);
            EXPECT_NEAR(knob.minX() - first.maxX(), 20, 0.01);
            EXPECT_NEAR(second.minX() - knob.maxX(), 20, 0.01);
            EXPECT_NEAR(second.maxX(), row.maxX(), 0.01);
            EXPECT_NEAR(tester.findImage(current).visualFrame().midX(), first.midX(), 0.01);
            EXPECT_NEAR(tester.findImage(other).visualFrame().midX(), second.midX(), 0.01);
        };
        expectRow("mode_human", "mode_pet");
        // Two discs of 60 and two faces of 58 are expected. The single 64 × 33 shape is the knob,
        // 15 below the row's top.
        const auto discs = shapesOfSize(tester.root(), 60, 60);
        ASSERT_EQ(discs.size(), 2u);
        EXPECT_EQ(shapesOfSize(tester.root(), 58, 58).size(), 2u);
        EXPECT_NEAR(discs[0].frame().minY(), row.minY(), 0.01);
        ASSERT_EQ(shapesOfSize(tester.root(), 64, 33).size(), 1u);
        EXPECT_NEAR(shapesOfSize(tester.root(), 64, 33)[0].visualFrame().minY(), row.minY() + 15, 0.01);
        tester.writePNG(testing::screensOutput() / ("direction_switch_human_" + std::string(language) + ".png"), 2);

        tester.tap(tester.findID("switch"));
        // One tap writes pet exactly once, and the callback already sees pet.
        EXPECT_EQ(model->writes, std::vector<TranslationMode>{TranslationMode::pet});
        EXPECT_EQ(seenByCallback, std::vector<TranslationMode>{TranslationMode::pet}) << "after the write";
        // Under way: the cat comes in from the right into the left place, the person leaves; the
        // knob stays the same view.
        tester.advance(0.05);
        const auto arriving = tester.findID("current-mode_pet");
        ASSERT_TRUE(arriving);
        // At 0.05 s the pet picture is still more than 1 point right of its slot's centre, so it
        // is sliding in from the right.
        EXPECT_GT(arriving.findImage("mode_pet").visualFrame().midX(), arriving.frame().midX() + 1);
        EXPECT_TRUE(tester.findID("current-mode_human").isRemoving());
        // The knob is the same view throughout and is never removed and re-inserted.
        EXPECT_FALSE(tester.findID("knob").isRemoving());
        tester.writePNG(testing::screensOutput() / ("direction_switch_flipping_" + std::string(language) + ".png"), 2);
        // Two seconds is enough for the flip to finish, after which the row has the pet at the
        // left.
        tester.advance(2);
        expectRow("mode_pet", "mode_human");
        EXPECT_FALSE(tester.findID("current-mode_human"));
        tester.writePNG(testing::screensOutput() / ("direction_switch_pet_" + std::string(language) + ".png"), 2);

        // A second tap flips back to human, and both the writes and the callback record the pair
        // in order.
        tester.tap(tester.findID("switch"));
        tester.advance(2);
        EXPECT_EQ(model->writes, (std::vector<TranslationMode>{TranslationMode::pet, TranslationMode::human}));
        EXPECT_EQ(seenByCallback, (std::vector<TranslationMode>{TranslationMode::pet, TranslationMode::human}));
    }
}

TEST(DirectionSwitchView, FlipsInsideItsSpringAndWithoutACallbackOnlyWrites) {
    LocaleScope locale("en_US.UTF-8");
    auto model = std::make_shared<ModeModel>();
    std::optional<concurrency::Animation> animation;
    // The sink records the animation of the transaction in which the mode is published, which is
    // the animation the tap wrapped its write in.
    auto observation = model->mode.publisher().sink(
        [&animation](TranslationMode) { animation = concurrency::currentTransaction().animation; });
    // With an empty callback, the tap must still write through the binding.
    ViewTester tester(SwitchHost{model, {}});
    tester.tap(tester.findID("switch"));
    EXPECT_EQ(model->writes, std::vector<TranslationMode>{TranslationMode::pet});
    EXPECT_EQ(animation, DirectionSwitchView::springAnimation());
    // The switch's spring has the parameters (0.5, 1.0).
    EXPECT_EQ(DirectionSwitchView::springAnimation(), concurrency::Animation::spring(0.5, 1.0));
}

TEST(DirectionSwitchView, ALongCaptionShrinksThenIsCutOnOneLine) {
    const auto catalogues = fs::temp_directory_path() / ("quimbel-switch-" + std::to_string(::getpid()));
    // A French caption far wider than its slot, against a short "chat" on the other side.
    testing::writeCatalogue(catalogues / "fr" / "LC_MESSAGES" / "quimbel.mo",
                            {{"human", "un \xC3\xAAtre humain tr\xC3\xA8s bavard qui parle sans cesse \xC3\xA0 son chat ador\xC3\xA9"}, {"cat", "chat"}});
    LocaleScope locale("fr_FR.UTF-8", catalogues);
    auto model = std::make_shared<ModeModel>();
    ViewTester tester(SwitchHost{model, {}});
    const auto caption = tester.findText("un \xC3\xAAtre humain tr\xC3\xA8s bavard qui parle sans cesse \xC3\xA0 son chat ador\xC3\xA9");
    ASSERT_TRUE(caption);
    const auto layout = testing::layoutOf(caption);
    EXPECT_EQ(layout.lineCount(), 1);
    // The caption shrinks to 0.8 first and is then cut, staying on one line.
    EXPECT_NEAR(layout.scaleFactor(), 0.8, 0.01);
    EXPECT_TRUE(layout.isTruncated());
    fs::remove_all(catalogues);
}

}  // namespace
}  // namespace quimbel
