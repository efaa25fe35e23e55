#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "events/settings_origin.hpp"
#include "foundation/url.hpp"
#include "ui/state.hpp"
#include "ui/view.hpp"
#include "views/share_popup.hpp"

namespace quimbel {

// The settings sheet: a card under a "Settings" ribbon with a close button at its top-right
// corner, four rows ("How to use?", "Rate us", "Feedback", "Share to friends") and the
// "Terms" and "Privacy" buttons.
// - Its appearance and every control but the close button are reported with the parameter
//   "origin" (the toolbar button that opened it), before the control acts.
// - "How to use?" puts the help text (the softer one under the wording gate) into
//   `infoPanelText`, animated, for the main screen's info popup.
// - "Rate us", "Feedback", "Terms" and "Privacy" open the Info.plist links "LinkRate",
//   "LinkFeedback", "LinkTermsOfUse" and "LinkPrivacy" with the environment's openURL; a link
//   that is missing, not text or no valid URL is logged and opens nothing.
// - "Share to friends" shows the share sheet with the link "LinkApp" and a subject; without a
//   valid link it is logged and nothing shows (a later tap still works).
// - The close button and Escape call `onDismiss` inside the default animation.
// Row titles go through the title rule; the ribbon's title does not.
struct AppInfoView {
    AppInfoView(SettingsOrigin origin, ui::Binding<std::optional<std::string>> infoPanelText,
                std::function<void()> onDismiss, bool locked);

    SettingsOrigin origin;
    ui::Binding<std::optional<std::string>> infoPanelText;
    std::function<void()> onDismiss;
    // True while the share sheet shows.
    ui::State<bool> isShareSheetVisible{false};
    // The wording gate; selects the help text.
    bool locked = false;

    // The localised help text for the wording gate's state.
    static std::string helpText(bool locked);
    // The URL under an Info.plist key of the registered Info dictionary; none, with an error
    // line, when the key is missing, holds no text, or the text is no valid URL.
    static std::optional<foundation::URL> linkURL(const std::string& key);
    // What "Share to friends" offers: the "LinkApp" URL with the localised subject; none
    // without a valid link.
    static std::shared_ptr<const ShareableEntity> appShare();

    ui::View body() const;
};

}  // namespace quimbel
