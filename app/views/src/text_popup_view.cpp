/*
 * Builds the info popup: the plate and panel from popup_card, the text in a scroll area above an
 * "OK" AppButton, all inside closableCard with the info ribbon and the app's name. One function
 * made by animatedDismiss is shared by the OK button, the close button and Escape.
 */
#include "views/text_popup_view.hpp"

#include "foundation/locale.hpp"
#include "ui/color.hpp"
#include "ui/image.hpp"
#include "ui/scroll_view.hpp"
#include "ui/shapes.hpp"
#include "ui/stacks.hpp"
#include "ui/text.hpp"
#include "views/app_button.hpp"
#include "views/popup_card.hpp"

namespace quimbel {

namespace {

ui::View content(const std::string& text, const std::function<void()>& dismiss) {
    const auto body = ui::Text(text)
                          .font(ui::Font::custom("MakiSans-Regular", 18))
                          .foregroundStyle(graphics::Color::white());
    // The indicator stays while the text is longer than its area, so a text cut at the bottom
    // shows that it goes on.
    const ui::ScrollOptions scrolling{.axis = ui::Axis::vertical,
                                      .showsIndicators = true,
                                      .indicatorVisibility = ui::ScrollIndicatorVisibility::whileScrollable};
    // The column is 248 × 299: the 46-point button and the 22-point spacing leave 231 for the
    // scroll area. The 60-point offset moves the column below the ribbon, and clipping keeps the
    // text inside its area.
    return ui::VStack({.spacing = 22},
                      {ui::ScrollView(body, scrolling).clipped(),
                       ui::View(AppButton{AppButtonStyle::primary, foundation::localized("OK"), dismiss}).frame(113, 46)})
        .frame(248, 299)
        .offset(0, 60);
}

}  // namespace

ui::View TextPopupView::body() const {
    const auto dismiss = animatedDismiss(onDismiss);
    // The plate (394.61) is taller than the panel (388), and both align at the top, so about 6.6
    // points of plate show below the panel.
    const auto card = ui::ZStack(ui::Alignment::top, {popupBackPlate(394.61), popupPanel(388), content(text, dismiss)});
    return closableCard(card, dismiss, {ui::Image("infopanel_ribbon").offset(0, -35), popupRibbonTitle(foundation::localized("Quimbel"))});
}

}  // namespace quimbel
