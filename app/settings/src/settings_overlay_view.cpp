#include "settings/settings_overlay_view.hpp"

#include "app/app_access.hpp"
#include "settings/app_info_view.hpp"
#include "ui/collections.hpp"
#include "ui/color.hpp"
#include "ui/stacks.hpp"
#include "views/text_popup_view.hpp"

namespace quimbel {

ui::View SettingsOverlayView::body() const {
    const Overlays shown = overlays.get();
    if (!shown.settings) return ui::If(false, ui::View());
    const auto settings = overlays.member(&Overlays::settings);
    const auto infoPanel = overlays.member(&Overlays::infoPanel);
    const auto front =
        shown.infoPanel
            ? ui::View(TextPopupView{*shown.infoPanel, [infoPanel] { infoPanel.set(std::nullopt); }}).id("info-panel")
            : ui::View(AppInfoView(*shown.settings, infoPanel, [settings] { settings.set(std::nullopt); },
                                   AppAccess::locked()))
                  .id("settings-sheet");
    return ui::If(true, ui::ZStack({ui::Color::black(0.3).ignoresSafeArea(), front}));
}

}  // namespace quimbel
