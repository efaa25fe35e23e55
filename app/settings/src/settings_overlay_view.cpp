#include "settings/settings_overlay_view.hpp"

#include <vector>

#include "app/app_access.hpp"
#include "settings/app_info_view.hpp"
#include "ui/animation.hpp"
#include "ui/color.hpp"
#include "ui/stacks.hpp"
#include "views/text_popup_view.hpp"

namespace quimbel {

ui::View SettingsOverlayView::body() const {
    const Overlays shown = overlays.get();
    std::vector<ui::View> layers;
    if (shown.settings) {
        const auto settings = overlays.member(&Overlays::settings);
        const auto infoPanel = overlays.member(&Overlays::infoPanel);
        // The dim and the card come and go as views of their own: the dim fades, the card
        // scales and fades, also when the popup and the sheet take each other's place.
        const auto card = shown.infoPanel
                              ? ui::View(TextPopupView{*shown.infoPanel, [infoPanel] { infoPanel.set(std::nullopt); }})
                              : ui::View(AppInfoView(*shown.settings, infoPanel,
                                                     [settings] { settings.set(std::nullopt); }, AppAccess::locked()));
        const auto scaleAndFade = ui::Transition::scale().combined(ui::Transition::opacity());
        layers.push_back(ui::Color::black(0.3).ignoresSafeArea().transition(ui::Transition::opacity()).id("overlay-dim"));
        layers.push_back(card.transition(scaleAndFade).id(shown.infoPanel ? "info-panel" : "settings-sheet"));
    }
    return ui::ZStack(std::move(layers));
}

}  // namespace quimbel
