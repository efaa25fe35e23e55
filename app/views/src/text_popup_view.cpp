#include "views/text_popup_view.hpp"

#include "foundation/locale.hpp"
#include "ui/color.hpp"
#include "ui/image.hpp"
#include "ui/scroll_view.hpp"
#include "ui/shapes.hpp"
#include "ui/stacks.hpp"
#include "ui/text.hpp"
#include "views/app_button.hpp"
#include "views/closable_card.hpp"

namespace quimbel {

namespace {

constexpr auto corners = graphics::CornerStyle::continuous;

ui::View cardBack() {
    return ui::RoundedRectangle(31.52, corners)
        .fill(graphics::Color::rgb255(211, 216, 255))
        .frame(287, 394.61)
        .shadow(graphics::Color::black(0.25), 0, 0, 6);
}

// A white rim of 3 around a sky-to-violet gradient.
ui::View panel() {
    const auto gradient = ui::linearGradient({graphics::Color::rgb255(173, 233, 255), graphics::Color::rgb255(146, 138, 251)});
    return ui::ZStack({ui::RoundedRectangle(27, corners).fill(graphics::Color::white()).frame(287, 388),
                       ui::RoundedRectangle(27, corners).fill(gradient).frame(281, 382)});
}

ui::View content(const std::string& text, const std::function<void()>& dismiss) {
    const auto body = ui::Text(text)
                          .font(ui::Font::custom("MakiSans-Regular", 18))
                          .foregroundStyle(graphics::Color::white());
    return ui::VStack({.spacing = 22},
                      {ui::ScrollView(body, {.axis = ui::Axis::vertical, .showsIndicators = true}).clipped(),
                       ui::View(AppButton{AppButtonStyle::primary, foundation::localized("OK"), dismiss}).frame(113, 46)})
        .frame(248, 299)
        .offset(0, 60);
}

ui::View title() {
    return ui::Text(foundation::localized("Quimbel"))
        .font(ui::Font::custom("MakiSans-Regular", 22))
        .foregroundStyle(graphics::Color::white())
        .lineLimit(1)
        .truncationMode(ui::TruncationMode::tail)
        .frame({.maxWidth = 161.75})
        .offset(0, -16.96);
}

}  // namespace

ui::View TextPopupView::body() const {
    const auto dismiss = animatedDismiss(onDismiss);
    const auto card = ui::ZStack(ui::Alignment::top, {cardBack(), panel(), content(text, dismiss)});
    return closableCard(card, dismiss, {ui::Image("infopanel_ribbon").offset(0, -35), title()});
}

}  // namespace quimbel
