/*
 * Chooses and shows the popup for a translation error: a permission popup with its own dimming, or
 * a warning popup with text from warningText. Closing either posts a notification; closing a
 * warning also runs the optional afterWarningDismissed action. With no error nothing is shown.
 */
#include "translator/translation_error_popups.hpp"

#include "app/notification_names.hpp"
#include "foundation/locale.hpp"
#include "foundation/notification_center.hpp"
#include "popup_style.hpp"
#include "translator/permission_warning_popup_view.hpp"
#include "translator/translation_warning_popup_view.hpp"
#include "ui/collections.hpp"
#include "ui/color.hpp"
#include "ui/stacks.hpp"

namespace quimbel {

// Only recognition, audio and setup errors have text; any other case gives none.
std::optional<std::string> warningText(const AppError& error) {
    switch (error.value()) {
        case AppError::Case::recognition:
            return foundation::localized("Sorry, didn't get it. Can you say that again?");
        case AppError::Case::avFoundation:
            return error.message();
        case AppError::Case::configuration:
            return foundation::localized("Sorry, the translator could not be set up. Please try again.");
        default:
            return std::nullopt;
    }
}

// The layers stay in one stack whose branches come and go, so that each leaves with its own
// transition: the dimming fades, the popup scales and fades.
ui::View TranslationErrorPopups::body() const {
    // Permission and warning exclude each other, so at most one popup shows.
    const bool permission = error && error->isPermission();
    const bool warning = error && !permission;
    const auto dim = ui::Color::black(0.3).ignoresSafeArea();

    ui::View permissionPopup;
    if (permission) {
        const auto dismiss = [] {
            foundation::NotificationCenter::defaultCenter().post(NotificationName::permissionWarningClosed);
        };
        permissionPopup = ui::View(PermissionWarningPopupView{*error, dismiss}).transition(translator_style::scaleAndFade());
    }
    ui::View warningPopup;
    if (warning) {
        // The action is copied into the closure so the popup keeps it after this view is rebuilt.
        const auto dismiss = [after = afterWarningDismissed] {
            foundation::NotificationCenter::defaultCenter().post(NotificationName::translatorErrorClosed);
            if (after) after();
        };
        // Here the dimming is part of the warning branch, so it scales and fades with the popup.
        warningPopup = ui::ZStack({dim, ui::View(TranslationWarningPopupView{*warningText(*error), dismiss})})
                           .transition(translator_style::scaleAndFade());
    }
    // For permission the dimming is a branch of its own, so it only fades while the popup scales.
    return ui::ZStack({ui::If(permission, dim), ui::If(permission, permissionPopup), ui::If(warning, warningPopup)});
}

}  // namespace quimbel
