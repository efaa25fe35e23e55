#pragma once

#include <functional>
#include <string>

#include "translator/app_error.hpp"
#include "ui/view.hpp"

namespace quimbel {

// What the permission popup shows for an error, localised: the word on its ribbon, its picture,
// title and message. Empty texts and no picture for an error that is not about a permission.
struct PermissionWarningContent {
    std::string ribbonWord;
    std::string picture;
    std::string title;
    std::string message;

    static PermissionWarningContent of(const AppError& error);
};

// The card that tells the user that the microphone, the camera or speech recognition may not be
// used: a ribbon with the word, a picture, a title (through the title rule) and a message, a
// "Go to Settings" button and a "Done" button that calls `onDismiss`. "Go to Settings" opens
// the app's data folder, where "permissions.plist" keeps the answers, with the environment's
// open-URL action; the popup stays. The card is 287 points wide and 455 high; it keeps no state.
struct PermissionWarningPopupView {
    AppError error;
    std::function<void()> onDismiss;

    ui::View body() const;
};

}  // namespace quimbel
