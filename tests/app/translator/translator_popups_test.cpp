// The translator's warning popups and the error overlay that chooses between them: their layout,
// texts in English and Russian, buttons and notifications; every case rendered for a person to
// look at.
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/notification_names.hpp"
#include "app_test_support.hpp"
#include "foundation/file_manager.hpp"
#include "foundation/locale.hpp"
#include "foundation/notification_center.hpp"
#include "screen_test_support.hpp"
#include "translator/app_error.hpp"
#include "translator/permission_warning_popup_view.hpp"
#include "translator/translation_error_popups.hpp"
#include "translator/translation_warning_popup_view.hpp"
#include "ui/testing.hpp"
#include "ui/ui.hpp"
#include "views/translation_background_view.hpp"

namespace quimbel {
namespace {

namespace fs = std::filesystem;
using testing::LocaleScope;
using ui::testing::rectNear;
using ui::testing::ViewTester;

// Long enough that, at the popup's text width, it needs more than three lines, so it is the one
// case expected to be shrunk and then cut.
const std::string longMessage =
    "The camera, the microphone and the speech recognizer all refused to cooperate at the same time, and "
    "the cat has opinions about that which do not fit on any card however small the letters are written";

// The content of the safe area of the default screen, in which a centred view is centred.
const ui::Rect safeArea{0, 59, 393, 852 - 59 - 34};

// The background comes first in the ZStack, so it is drawn underneath and the content is laid out
// and rendered the way it appears on the screen.
ui::View overBackground(ui::View content) {
    return ui::ZStack({ui::View(TranslationBackgroundView{}), std::move(content)});
}

// The shapes under `node` of exactly the given size, in drawing order.
std::vector<ui::ViewNode> shapesOfSize(const ui::ViewNode& node, double width, double height) {
    // Sizes are matched within 0.01 on each side, so fractional sizes such as 390.38 still match
    // after floating-point layout; a shape that differs in either dimension is left out.
    return node.findAll([=](const ui::ViewNode& found) {
        return found.kind() == "Shape" && std::abs(found.frame().width() - width) < 0.01 &&
               std::abs(found.frame().height() - height) < 0.01;
    });
}

// The name goes into trace lines and PNG file names; the plain function pointer builds a fresh
// error each time, under whichever locale is active then.
struct ErrorCase {
    const char* name;
    AppError (*make)();
};

// avFoundation needs a message, so this wraps it in a function with no arguments that fits
// ErrorCase::make. The message is looked up at call time, so it follows the locale the caller has
// set.
AppError cameraMissing() { return AppError::avFoundation(foundation::localized("Could not find camera")); }

// Three permission errors and three others; the rendering test treats the two groups differently,
// according to isPermission.
const ErrorCase allErrors[] = {
    {"speechPermission", &AppError::speechPermission},
    {"micPermission", &AppError::micPermission},
    {"cameraPermission", &AppError::cameraPermission},
    {"recognition", &AppError::recognition},
    {"avFoundation", &cameraMissing},
    {"configuration", &AppError::configuration},
};

// The names of the notifications posted on the default centre while it exists.
class PostedNotifications {
public:
    // The closure captures this, so an instance must not be copied or moved while its observers
    // are registered. Each observer records the name in the order of posting and checks that the
    // note carries no object and no userInfo.
    PostedNotifications() {
        for (const char* name : {NotificationName::permissionWarningClosed, NotificationName::translatorErrorClosed}) {
            tokens_.push_back(foundation::NotificationCenter::defaultCenter().addObserver(
                name, nullptr, [this](const foundation::Notification& note) {
                    names.push_back(note.name);
                    EXPECT_EQ(note.object, nullptr);
                    EXPECT_TRUE(note.userInfo.empty());
                }));
        }
    }
    // Every test case creates a new instance; without removing the tokens, an earlier instance's
    // closures would keep firing on later posts and write into a destroyed object.
    ~PostedNotifications() {
        for (const auto& token : tokens_) foundation::NotificationCenter::defaultCenter().removeObserver(token);
    }

    // Every name received, in the order it was posted; duplicates are kept.
    std::vector<std::string> names;

private:
    std::vector<foundation::ObserverToken> tokens_;
};

// Runs with a short text and then the long one. The dismissal counter is shared by both runs, so
// the final 2 means exactly one dismissal per OK tap.
TEST(TranslationWarningPopupView, CardLayoutAndALongMessageCutAfterThreeLines) {
    LocaleScope locale("en_US.UTF-8");
    int dismissals = 0;
    for (const std::string& text : {std::string("Meow?"), longMessage}) {
        SCOPED_TRACE(text.substr(0, 10));
        ViewTester tester(
            overBackground(ui::View(TranslationWarningPopupView{text, [&dismissals] { ++dismissals; }}).id("popup")));
        const auto popup = tester.findID("popup");
        const ui::Rect card = popup.frame();
        // The 290-wide card is centred in the 393-wide screen at x = 51.5. Vertically it is
        // centred in the 759-high safe area: 59 + (759 − 390.38) / 2 = 243.31.
        EXPECT_TRUE(rectNear(card, {(393 - 290) / 2.0, safeArea.minY() + (safeArea.height() - 390.38) / 2, 290, 390.38}));
        // The back plate at the top, the white card over it, the gradient 3 in from its edges.
        ASSERT_EQ(shapesOfSize(popup, 290, 298).size(), 1u);
        // The plate has the card's origin and width but covers only the top 298 of its 390.38.
        EXPECT_TRUE(rectNear(shapesOfSize(popup, 290, 298)[0].frame(), {card.minX(), card.minY(), 290, 298}));
        ASSERT_EQ(shapesOfSize(popup, 290, 390.38).size(), 1u);
        // The gradient and the colour filling its frame behind it.
        ASSERT_FALSE(shapesOfSize(popup, 284, 384.38).empty());
        // insetBy(3, 3) turns the 290 × 390.38 card into 284 × 384.38, shifted 3 right and 3 down;
        // every shape of that size must have exactly that frame.
        for (const auto& face : shapesOfSize(popup, 284, 384.38)) EXPECT_TRUE(rectNear(face.frame(), card.insetBy(3, 3)));

        const auto message = tester.findText(text);
        ASSERT_TRUE(message);
        // At most 260 wide in a 290 card, which leaves at least 15 on each side once the text is
        // centred.
        EXPECT_LE(message.frame().width(), 260 + 0.01);
        EXPECT_NEAR(message.frame().midX(), card.midX(), 0.01);
        const auto style = message.textStyle();
        EXPECT_EQ(style.font, graphics::Font::custom("MakiSans-Regular", 25));
        EXPECT_EQ(style.alignment, graphics::TextAlignment::center);
        // layoutOf reports how the text was actually set: lines, whether it was cut, and how far
        // it was shrunk. The long text is expected at about 0.8 of its 25-point size, about 20
        // points, and still cut.
        const auto layout = testing::layoutOf(message);
        EXPECT_LE(layout.lineCount(), 3);
        EXPECT_EQ(layout.isTruncated(), text == longMessage);
        if (text == longMessage) {
            EXPECT_NEAR(layout.scaleFactor(), 0.8, 0.01);
        }

        // The picture above the text (1.59 apart), the button 20 below it, 113 × 46.
        const auto picture = tester.findImage("alert_translator");
        ASSERT_TRUE(picture);
        // The text's top is measured against the picture's bottom, so the gap does not depend on
        // how many lines the text takes.
        EXPECT_NEAR(message.frame().minY() - picture.frame().maxY(), 1.59, 0.01);
        const auto ok = tester.findText("OK");
        ASSERT_TRUE(ok);
        const auto button = shapesOfSize(popup, 113, 46);
        ASSERT_FALSE(button.empty());
        // 22.5 is the 20 of spacing plus the 2.5 rim that the button shape extends beyond the
        // button's edge.
        EXPECT_NEAR(button[0].frame().minY() - message.frame().maxY(), 20 + 2.5, 0.01);
        EXPECT_NEAR(button[0].frame().midX(), card.midX() + 2.5, 0.01) << "the button's edge lies 2.5 into its rim";

        // Tapping the OK text runs the closure given to the view; the picture is written at scale
        // 2 only for the long text.
        tester.tap(ok);
        if (text == longMessage) tester.writePNG(testing::screensOutput() / "warning_popup_long_text.png", 2);
    }
    EXPECT_EQ(dismissals, 2);
}

// For each locale and error, the four strings the popup should show. Non-permission errors expect
// every field empty.
TEST(PermissionWarningPopupView, ShowsWhatIsMissingInTheUsersLanguage) {
    struct Case {
        const char* locale;
        AppError (*make)();
        std::string ribbon, picture, title, message;
    };
    const Case cases[] = {
        {"en_US.UTF-8", &AppError::speechPermission, "Speech", "alert_speech", "Allow Speech access",
         "Allow access to Speech Recognition in Settings to continue using the app"},
        {"en_US.UTF-8", &AppError::micPermission, "Microphone", "alert_mic", "Allow Microphone access",
         "Allow access to Microphone in Settings to continue using the app"},
        {"en_US.UTF-8", &AppError::cameraPermission, "Camera", "alert_camera", "Allow Camera access",
         "Allow access to Camera in Settings to continue using the app"},
        {"ru_RU.UTF-8", &AppError::cameraPermission, "Камера", "alert_camera", "Разрешите доступ к камере",
         "Разрешите доступ к камере в настройках, чтобы продолжить"},
        {"en_US.UTF-8", &AppError::recognition, "", "", "", ""},
        {"en_US.UTF-8", &AppError::configuration, "", "", "", ""},
        {"en_US.UTF-8", &cameraMissing, "", "", "", ""},
    };
    for (const auto& item : cases) {
        LocaleScope locale(item.locale);
        const AppError error = item.make();
        SCOPED_TRACE(std::string(item.locale) + " " + error.id());
        // The content is computed without building a view, so the strings are checked on their own
        // before the rendering is checked.
        const auto content = PermissionWarningContent::of(error);
        EXPECT_EQ(content.ribbonWord, item.ribbon);
        EXPECT_EQ(content.picture, item.picture);
        EXPECT_EQ(content.title, item.title);
        EXPECT_EQ(content.message, item.message);

        ViewTester tester(overBackground(ui::View(PermissionWarningPopupView{error, [] {}}).id("popup")));
        const auto popup = tester.findID("popup");
        const ui::Rect card = popup.frame();
        // The card is 287 × 455. x = (393 − 287) / 2 = 53 and y = 59 + (759 − 455) / 2 = 211.
        EXPECT_TRUE(rectNear(card, {(393 - 287) / 2.0, safeArea.minY() + (safeArea.height() - 455) / 2, 287, 455}));
        // The outer shape is shorter than the 455 card frame. The faces below are that shape inset
        // by 3 on every side: 287 − 6 = 281 and 447.38 − 6 = 441.38.
        ASSERT_EQ(shapesOfSize(popup, 287, 447.38).size(), 1u);
        ASSERT_FALSE(shapesOfSize(popup, 281, 441.38).empty());
        for (const auto& face : shapesOfSize(popup, 281, 441.38))
            EXPECT_TRUE(rectNear(face.frame(), {card.minX() + 3, card.minY() + 3, 281, 441.38}));
        const auto ribbon = tester.findImage("alert_ribbon");
        ASSERT_TRUE(ribbon);
        // visualFrame is used because the ribbon is drawn 35 above the card's top, outside the
        // card frame that layout gives it.
        EXPECT_NEAR(ribbon.visualFrame().minY(), card.minY() - 35, 0.01);
        EXPECT_NEAR(ribbon.visualFrame().midX(), card.midX(), 0.01);
        // Both buttons work whatever the error: 191 × 46, "Go to Settings" 20 above "Done".
        const auto buttons = shapesOfSize(popup, 191, 46);
        // Shapes come in drawing order, so index 0 is "Go to Settings" and index 1 is "Done" below
        // it.
        ASSERT_EQ(buttons.size(), 2u);
        EXPECT_NEAR(buttons[1].frame().minY() - buttons[0].frame().maxY(), 20, 0.01);
        EXPECT_TRUE(tester.findText(foundation::localized("Go to Settings")));
        EXPECT_TRUE(tester.findText(foundation::localized("Done")));
        std::vector<std::string> pictures;
        // An image without a name counts as an empty string, so an unnamed picture still shows up
        // in the comparison.
        for (const auto& image : popup.findAll([](const ui::ViewNode& node) { return node.kind() == "Image"; }))
            pictures.push_back(image.imageName().value_or(""));
        if (item.picture.empty()) {
            EXPECT_EQ(pictures, std::vector<std::string>{"alert_ribbon"}) << "no picture of its own";
            // Without a picture there is no title or message to measure, so the layout checks that
            // follow are skipped.
            continue;
        }
        // The own picture is drawn before the ribbon, so the ribbon lies on top of it.
        EXPECT_EQ(pictures, (std::vector<std::string>{item.picture, "alert_ribbon"}));
        const auto picture = tester.findImage(item.picture);
        ASSERT_TRUE(picture);
        EXPECT_NEAR(picture.visualFrame().minY(), card.minY() + 52, 0.01) << "the content moved 52 down";
        const auto title = tester.findText(item.title);
        const auto message = tester.findText(item.message);
        ASSERT_TRUE(title && message);
        EXPECT_EQ(title.textStyle().font, graphics::Font::custom("Airfool", 24));
        EXPECT_EQ(message.textStyle().font, graphics::Font::custom("MakiSans-Regular", 18));
        EXPECT_LE(title.frame().width(), 249 + 0.01);
        EXPECT_LE(message.frame().width(), 249 + 0.01);
        // 16 between title and message. Below the message, the button shape starts 20 plus its 2.5
        // rim further down.
        EXPECT_NEAR(message.frame().minY() - title.frame().maxY(), 16, 0.01);
        EXPECT_NEAR(buttons[0].frame().minY() - message.frame().maxY(), 20 + 2.5, 0.01);
        // Whatever the language, "Done" stays on the card, its rim included.
        EXPECT_LE(buttons[1].frame().maxY() + 5, card.minY() + 441.38);
        const auto word = tester.findText(item.ribbon);
        ASSERT_TRUE(word);
        // The word sits 16.96 above the card, inside the ribbon that starts 35 above it. It must
        // stay on one line even with the longer Russian word.
        EXPECT_NEAR(word.visualFrame().minY(), card.minY() - 16.96, 0.01);
        EXPECT_EQ(testing::layoutOf(word).lineCount(), 1);
    }
}

// Writes its own catalogues to a folder whose name includes the process id, so test processes
// running side by side do not share files. Outside Russian the title is expected with plain
// letters instead of accented ones; the Russian title, with its ё and й, is expected unchanged.
TEST(PermissionWarningPopupView, TheTitleKeepsItsAccentsOnlyInRussian) {
    const auto catalogues = fs::temp_directory_path() / ("quimbel-permission-titles-" + std::to_string(::getpid()));
    testing::writeCatalogue(catalogues / "fr" / "LC_MESSAGES" / "quimbel.mo",
                            {{"Allow Camera access", "Autorisez l\xE2\x80\x99" "acc\xC3\xA8s \xC3\xA0 la cam\xC3\xA9ra"}});
    testing::writeCatalogue(catalogues / "ru" / "LC_MESSAGES" / "quimbel.mo",
                            {{"Allow Camera access", "Дайте доступ к камере, пожалуйста: ёжик й"}});
    struct Case {
        const char* locale;
        std::string shown;
    };
    const Case cases[] = {
        {"fr_FR.UTF-8", "Autorisez l\xE2\x80\x99" "acces a la camera"},
        {"ru_RU.UTF-8", "Дайте доступ к камере, пожалуйста: ёжик й"},
        {"RU", "Дайте доступ к камере, пожалуйста: ёжик й"},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.locale);
        // The bare "RU" locale, without region or encoding, is expected to pick up the Russian
        // catalogue as well.
        LocaleScope locale(item.locale, catalogues);
        ViewTester tester(overBackground(PermissionWarningPopupView{AppError::cameraPermission(), [] {}}));
        EXPECT_TRUE(tester.findText(item.shown));
    }
    // Only EXPECT checks come before this in the loop, so the folder is removed even when a case
    // fails.
    fs::remove_all(catalogues);
}

// openURL in the environment is replaced with a recorder, so the test sees what would be opened.
// Two taps on "Go to Settings" must open the app's home folder twice and dismiss nothing; only
// "Done" dismisses, and it opens nothing.
TEST(PermissionWarningPopupView, GoToSettingsOpensTheDataFolderAndOnlyDoneDismisses) {
    LocaleScope locale("en_US.UTF-8");
    testing::TemporaryAppHome home;
    std::vector<std::string> opened;
    int dismissals = 0;
    const auto popup = ui::View(PermissionWarningPopupView{AppError::micPermission(), [&] { ++dismissals; }})
                           .environment([&opened](ui::Environment& environment) {
                               environment.openURL = [&opened](const foundation::URL& url) {
                                   opened.push_back(url.absoluteString());
                               };
                           });
    ViewTester tester(overBackground(popup));
    tester.tap(tester.findText("Go to Settings"));
    tester.tap(tester.findText("Go to Settings"));
    // Compared as absolute strings, in the same form that the recorder stores.
    const auto folder = foundation::URL::fileURL(home.home()).absoluteString();
    EXPECT_EQ(opened, (std::vector<std::string>{folder, folder}));
    EXPECT_EQ(dismissals, 0);
    EXPECT_TRUE(tester.findText("Allow Microphone access")) << "the popup stays";
    tester.tap(tester.findText("Done"));
    EXPECT_EQ(dismissals, 1);
    EXPECT_EQ(opened.size(), 2u);
}

// Permission errors get the permission popup and its notification; the other errors get the
// warning popup with their description and the translator's notification. The permission rows
// leave text empty because it is never checked for them.
TEST(TranslationErrorPopups, EachErrorHasItsPopupAndItsNotification) {
    LocaleScope locale("en_US.UTF-8");
    struct Case {
        AppError error;
        bool permissionPopup;
        std::string text;  // of the warning popup
        std::string notification;
    };
    const Case cases[] = {
        {AppError::speechPermission(), true, "", NotificationName::permissionWarningClosed},
        {AppError::micPermission(), true, "", NotificationName::permissionWarningClosed},
        {AppError::cameraPermission(), true, "", NotificationName::permissionWarningClosed},
        {AppError::recognition(), false, "Sorry, didn't get it. Can you say that again?",
         NotificationName::translatorErrorClosed},
        {AppError::avFoundation("Sorry, I could not make the video"), false, "Sorry, I could not make the video",
         NotificationName::translatorErrorClosed},
        {AppError::configuration(), false, "Sorry, the translator could not be set up. Please try again.",
         NotificationName::translatorErrorClosed},
    };
    // The background alone, rendered once at scale 1, is the reference against which each case's
    // dimming is measured.
    ViewTester plain(overBackground(ui::View()));
    const auto background = plain.render(1);
    for (const auto& item : cases) {
        SCOPED_TRACE(item.error.id());
        PostedNotifications posted;
        std::vector<std::string> order;
        // Records how many notifications had been posted when the closure ran, which shows whether
        // it ran before or after the post.
        const auto after = [&] { order.push_back("after " + std::to_string(posted.names.size())); };
        ViewTester tester(overBackground(TranslationErrorPopups{item.error, after}));
        EXPECT_EQ(tester.findKind("PermissionWarningPopupView").exists(), item.permissionPopup);
        EXPECT_EQ(tester.findKind("TranslationWarningPopupView").exists(), !item.permissionPopup);
        if (!item.permissionPopup) {
            EXPECT_TRUE(tester.findText(item.text));
        }
        // The dimming covers the whole screen, safe areas included: black at 30 % over the background.
        const auto dimmed = tester.render(1);
        // Both points lie outside the safe area, one in the top band below 59 and one in the
        // bottom band beyond 818. Each channel is expected at 0.7 of the background's, which is
        // black at 30 % on top.
        for (const ui::Point point : {ui::Point{196, 4}, ui::Point{4, 848}}) {
            const auto expected = testing::pixelAt(background, point, 1);
            EXPECT_TRUE(testing::colorNear(testing::pixelAt(dimmed, point, 1),
                                           graphics::Color::rgb(expected.red * 0.7, expected.green * 0.7, expected.blue * 0.7)));
        }

        // Closing goes through the popup's own dismiss button: "Done" for permissions, "OK"
        // otherwise.
        tester.tap(tester.findText(item.permissionPopup ? "Done" : "OK"));
        EXPECT_EQ(posted.names, std::vector<std::string>{item.notification});
        // The basic screen's extra step runs after the warning's notification, never for permissions.
        EXPECT_EQ(order, item.permissionPopup ? std::vector<std::string>{} : std::vector<std::string>{"after 1"});
    }
    // Without an error, and with an empty closure, the overlay still exists as a node but contains
    // neither dimming nor text.
    ViewTester nothing(overBackground(TranslationErrorPopups{std::nullopt, {}}));
    const auto popups = nothing.findKind("TranslationErrorPopups");
    ASSERT_TRUE(popups);
    EXPECT_FALSE(popups.findKind("Color")) << "no dimming";
    EXPECT_FALSE(popups.findKind("Text")) << "no popup";
}

// The texts a popup shows, in drawing order; empty ones show nothing and are left out.
std::vector<std::string> shownTexts(const ViewTester& tester) {
    // Nodes with no text, or with an empty one, are skipped, so blank title or message slots do
    // not appear in the list.
    std::vector<std::string> texts;
    for (const auto& node : tester.root().findAll([](const ui::ViewNode& found) { return found.kind() == "Text"; })) {
        if (auto text = node.text(); text && !text->empty()) texts.push_back(*text);
    }
    return texts;
}

// For each language, writes the overlay for every error, then checks the two popups crossed over:
// the permission popup given another kind of error, and the warning popup given a permission
// error.
TEST(TranslationErrorPopups, EveryErrorRendered) {
    for (const char* language : {"en", "ru"}) {
        // Anything but "ru" runs in American English.
        LocaleScope locale(std::string(language) == "ru" ? "ru_RU.UTF-8" : "en_US.UTF-8");
        for (const auto& item : allErrors) {
            SCOPED_TRACE(std::string(language) + " " + item.name);
            const AppError error = item.make();
            ViewTester overlay(overBackground(TranslationErrorPopups{error, {}}));
            overlay.writePNG(testing::screensOutput() / ("error_overlay_" + std::string(item.name) + "_" + language + ".png"));
            if (error.isPermission()) continue;
            // The permission popup given an error that is not about a permission: no title, no
            // message, no ribbon word, only its two buttons.
            ViewTester permission(overBackground(PermissionWarningPopupView{error, [] {}}));
            permission.writePNG(testing::screensOutput() /
                                ("permission_popup_given_" + std::string(item.name) + "_" + language + ".png"));
            EXPECT_EQ(shownTexts(permission), (std::vector<std::string>{foundation::localized("Go to Settings"),
                                                                        foundation::localized("Done")}));
        }
        for (const auto& item : allErrors) {
            const AppError error = item.make();
            if (!error.isPermission()) continue;
            SCOPED_TRACE(std::string(language) + " " + item.name);
            // The warning popup given a permission error shows that error's description.
            ViewTester warning(overBackground(TranslationWarningPopupView{error.localizedDescription(), [] {}}));
            warning.writePNG(testing::screensOutput() /
                             ("warning_popup_given_" + std::string(item.name) + "_" + language + ".png"));
            // Checked first because shownTexts drops empty texts; an empty description would
            // otherwise make the list fail in a less telling way.
            ASSERT_FALSE(error.localizedDescription().empty());
            EXPECT_EQ(shownTexts(warning), (std::vector<std::string>{error.localizedDescription(), foundation::localized("OK")}));
        }
    }
}

}  // namespace
}  // namespace quimbel
