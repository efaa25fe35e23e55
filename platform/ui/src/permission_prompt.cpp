/*
 * Shows the system's permission requests as in-app alerts. While a PermissionPrompt lives, the
 * shared permission store hands each request to its handler. The handler builds localized title,
 * message and button texts for the request's kind, presents them as an alert on the screen, and
 * passes the user's choice to the store's answer. The screen pointer sits in a shared box that the
 * destructor clears, so a request that arrives once the prompt is gone finds no screen.
 */
#include "ui/permission_prompt.hpp"

#include <string>

#include "foundation/bundle.hpp"
#include "foundation/locale.hpp"
#include "sys/permissions.hpp"

namespace ui {

namespace {

// The app's name as the user's language writes it.
std::string appName() {
    // Tries the display name, then the bundle name, skipping any that is missing or empty, and
    // falls back to a fixed localized name.
    const auto& bundle = foundation::Bundle::main();
    if (auto name = bundle.localizedInfoString("CFBundleDisplayName"); name && !name->empty()) return *name;
    if (auto name = bundle.localizedInfoString("CFBundleName"); name && !name->empty()) return *name;
    return foundation::localized("Quimbel");
}

// Puts the app's name where the text has "%@".
std::string naming(std::string text, const std::string& name) {
    // Only the first "%@" is replaced, and text without one comes back unchanged; with a name X,
    // "“%@” Would Like to Access the Camera" becomes "“X” Would Like to Access the Camera".
    if (auto at = text.find("%@"); at != std::string::npos) text.replace(at, 2, name);
    return text;
}

struct PromptTexts {
    std::string title;
    std::string message;
    std::string deny;
    std::string allow;
};

PromptTexts textsFor(sys::PermissionKind kind) {
    using foundation::localized;
    const auto& bundle = foundation::Bundle::main();
    const std::string name = appName();
    // Why the app asks, in its own words and the user's language.
    auto usage = [&](const char* key) { return bundle.localizedInfoString(key).value_or(""); };
    // Every kind starts with the same deny and allow labels; only tracking changes the deny label
    // below. A missing usage string gives an empty message.
    PromptTexts texts{{}, {}, localized("Don’t Allow"), localized("Allow")};
    switch (kind) {
    case sys::PermissionKind::camera:
        texts.title = naming(localized("“%@” Would Like to Access the Camera"), name);
        texts.message = usage("NSCameraUsageDescription");
        break;
    case sys::PermissionKind::microphone:
        texts.title = naming(localized("“%@” Would Like to Access the Microphone"), name);
        texts.message = usage("NSMicrophoneUsageDescription");
        break;
    case sys::PermissionKind::speechRecognition:
        texts.title = naming(localized("“%@” Would Like to Access Speech Recognition"), name);
        texts.message = usage("NSSpeechRecognitionUsageDescription");
        break;
    case sys::PermissionKind::notifications:
        texts.title = naming(localized("“%@” Would Like to Send You Notifications"), name);
        // No usage key is read for notifications, so a fixed text stands in as the message.
        texts.message = localized("Notifications may include alerts and sounds.");
        break;
    case sys::PermissionKind::tracking:
        texts.title =
            naming(localized("Allow “%@” to track your activity across other companies’ apps and websites?"), name);
        texts.message = usage("NSUserTrackingUsageDescription");
        texts.deny = localized("Ask App Not to Track");
        break;
    }
    return texts;
}

}  // namespace

PermissionPrompt::PermissionPrompt(Screen& screen) : screen_(std::make_shared<Screen*>(&screen)) {
    std::weak_ptr<Screen*> weak = screen_;
    // The handler holds only a weak pointer, so it keeps neither the box nor the screen alive.
    sys::PermissionStore::shared().setPromptHandler([weak](sys::PermissionKind kind, sys::PermissionStore::PromptAnswer answer) {
        auto screen = weak.lock();
        if (!screen || !*screen) return;  // no prompt to show it in: dropping the answer denies
        const PromptTexts texts = textsFor(kind);
        // The answer moves into a shared slot that both buttons reach. Exchanging it with null
        // lets the first tap answer and makes any later call do nothing. Allow has the cancel
        // role, so the alert sets it semibold.
        auto shared = std::make_shared<sys::PermissionStore::PromptAnswer>(std::move(answer));
        auto reply = [shared](bool granted) {
            if (auto answer = std::exchange(*shared, nullptr)) answer(granted);
        };
        (*screen)->presentAlert(texts.title, texts.message,
                                {AlertButton{texts.deny, [reply] { reply(false); }, AlertButtonRole::normal},
                                 AlertButton{texts.allow, [reply] { reply(true); }, AlertButtonRole::cancel}});
    });
}

// Clearing the box first means any copy of the handler still running sees no screen; then the
// handler is removed from the store.
PermissionPrompt::~PermissionPrompt() {
    *screen_ = nullptr;
    sys::PermissionStore::shared().setPromptHandler(nullptr);
}

}  // namespace ui
