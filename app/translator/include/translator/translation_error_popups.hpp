#pragma once

#include <functional>
#include <optional>
#include <string>

#include "translator/app_error.hpp"
#include "ui/view.hpp"

namespace quimbel {

// The text the warning popup shows for an error, localised: "Sorry, didn't get it. Can you say
// that again?" for recognition, the error's own message for avFoundation, one message that asks
// to try again for configuration; none for the permission errors, which have a popup of their own.
std::optional<std::string> warningText(const AppError& error);

// What both translation screens lay over themselves while their model is in its error state:
// black at 30 % over the whole screen and, over it, the permission popup for a permission error
// (only the popup scales and fades in and out) or the warning popup with warningText() for any
// other error (the pair scales and fades together). Dismissing the permission popup posts
// "permissionWarningClosed", the warning popup "translatorErrorClosed", on the default
// notification centre with no sender; the models reset on either. Nothing without an error.
struct TranslationErrorPopups {
    std::optional<AppError> error;
    // Runs after the warning popup's notification has been posted (the basic screen also resets
    // its model here).
    std::function<void()> afterWarningDismissed;

    ui::View body() const;
};

}  // namespace quimbel
