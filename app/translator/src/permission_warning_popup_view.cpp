/*
 * Draws the popup shown when a permission is missing. The card's picture, texts and ribbon word
 * come from the error's case, with a Go to Settings button and a Done button that calls onDismiss.
 * On the desktop the settings button opens the app's data folder through the environment's
 * openURL.
 */
#include "translator/permission_warning_popup_view.hpp"

#include "foundation/file_manager.hpp"
#include "foundation/locale.hpp"
#include "popup_style.hpp"
#include "ui/color.hpp"
#include "ui/environment.hpp"
#include "ui/image.hpp"
#include "ui/stacks.hpp"
#include "ui/text.hpp"
#include "views/app_button.hpp"
#include "views/display_title.hpp"
#include "views/popup_card.hpp"

namespace quimbel {

using namespace translator_style;

namespace {

// The ink shared by the card's title and message.
const graphics::Color kInk = graphics::Color::rgb255(74, 48, 170);

// The desktop's stand-in for the system's settings page: the app's data folder, which holds the
// permission answers. Nothing when the folder cannot be named.
void openSettings(const std::function<void(const foundation::URL&)>& openURL) {
    // Nothing happens when the environment gives no opener or the folder lookup throws.
    if (!openURL) return;
    std::optional<foundation::URL> folder;
    try {
        folder = foundation::URL::fileURL(foundation::FileManager::defaultManager().applicationDataDirectory());
    } catch (const std::exception&) {
        return;
    }
    // The file URL goes through its text form and back; a text that fails to parse opens nothing.
    if (auto url = foundation::URL::parse(folder->absoluteString())) openURL(*url);
}

// Centred text at most 249 wide. It may shrink to 80 percent before it is cut after `lines` lines
// with a trailing ellipsis.
ui::View cardText(const std::string& text, const ui::Font& font, int lines) {
    return ui::Text(text)
        .font(font)
        .minimumScaleFactor(0.8)
        .foregroundStyle(kInk)
        .multilineTextAlignment(ui::TextAlignment::center)
        .lineLimit(lines)
        .truncationMode(ui::TruncationMode::tail)
        .frame({.maxWidth = 249});
}

}  // namespace

// Only the three permission cases have content, and their messages are the same texts those
// AppError cases carry as descriptions. Any other error gives empty content, whose empty picture
// name shows no image.
PermissionWarningContent PermissionWarningContent::of(const AppError& error) {
    using foundation::localized;
    switch (error.value()) {
        case AppError::Case::speechPermission:
            return {localized("Speech"), "alert_speech", localized("Allow Speech access"),
                    localized("Allow access to Speech Recognition in Settings to continue using the app")};
        case AppError::Case::micPermission:
            return {localized("Microphone"), "alert_mic", localized("Allow Microphone access"),
                    localized("Allow access to Microphone in Settings to continue using the app")};
        case AppError::Case::cameraPermission:
            return {localized("Camera"), "alert_camera", localized("Allow Camera access"),
                    localized("Allow access to Camera in Settings to continue using the app")};
        default:
            return {};
    }
}

ui::View PermissionWarningPopupView::body() const {
    const auto content = PermissionWarningContent::of(error);
    // openURL is read once, when the body is built, and captured by the settings button.
    const auto openURL = ui::Environment::current().openURL;
    const auto periwinkle = graphics::Color::rgb255(211, 216, 255);

    const auto backPlate = popupBackPlate(455);
    // A white card 287 by 447.38 holds a gradient face 6 points smaller, leaving a 3-point white
    // border. Periwinkle lies behind the gradient so its translucent lower end shows periwinkle
    // rather than white.
    const auto face = roundedCard()
                          .fill(graphics::Color::white())
                          .frame(287, 447.38)
                          .overlay(roundedCard()
                                       .fill(warningGradient())
                                       .frame(281, 441.38)
                                       .background(roundedCard().fill(periwinkle)));
    const auto texts = ui::VStack({.spacing = 16},
                                  {cardText(displayTitle(content.title), ui::Font::custom("Airfool", 24), 2),
                                   cardText(content.message, ui::Font::custom("MakiSans-Regular", 18), 4)});
    const auto settings = AppButton{AppButtonStyle::primary, foundation::localized("Go to Settings"),
                                    [openURL] { openSettings(openURL); }};
    const auto done = AppButton{AppButtonStyle::secondary, foundation::localized("Done"), onDismiss};
    const auto column = ui::VStack({.spacing = 20}, {texts, ui::View(settings).frame(191, 46), ui::View(done).frame(191, 46)});
    // An empty picture name yields an empty view, so the buttons move up instead of showing a
    // missing image.
    const auto picture = content.picture.empty() ? ui::View() : ui::View(ui::Image(content.picture));
    // The picture and the buttons start 52 points below the card's top.
    const auto card = ui::ZStack(ui::Alignment::top,
                                 {backPlate, face, ui::VStack({.spacing = 0}, {picture, column}).offset(0, 52)});

    // The ribbon picture rises 35 points above the card, with the ribbon word drawn over it.
    return ui::ZStack(ui::Alignment::top, {card, ui::Image("alert_ribbon").offset(0, -35), popupRibbonTitle(content.ribbonWord)});
}

}  // namespace quimbel
