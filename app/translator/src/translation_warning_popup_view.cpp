/*
 * Draws the warning popup: a lavender plate, then a card whose gradient face holds an alert image,
 * the `text` message (up to three centred lines, shrinking to 0.8 before the tail is cut) and a
 * primary "OK" button. The button runs `onDismiss` as it is given. The shapes and the gradient
 * come from translator_style.
 */
#include "translator/translation_warning_popup_view.hpp"

#include "foundation/locale.hpp"
#include "popup_style.hpp"
#include "ui/color.hpp"
#include "ui/image.hpp"
#include "ui/stacks.hpp"
#include "ui/text.hpp"
#include "views/app_button.hpp"

namespace quimbel {

using namespace translator_style;

ui::View TranslationWarningPopupView::body() const {
    const auto lavender = graphics::Color::rgb255(221, 207, 255);
    // The plate comes first in the top-aligned outer stack, so it lies behind the card and shares
    // the card's top edge.
    const auto backPlate = roundedCard().fill(lavender).frame(290, 298).shadow(graphics::Color::black(0.15), 0, 0, 4);
    const auto message = ui::Text(text)
                             .font(ui::Font::custom("MakiSans-Regular", 25))
                             .foregroundStyle(graphics::Color::white())
                             .minimumScaleFactor(0.8)
                             .lineLimit(3)
                             .truncationMode(ui::TruncationMode::tail)
                             .multilineTextAlignment(ui::TextAlignment::center)
                             .frame({.maxWidth = 260});
    const auto content = ui::VStack(
        {.spacing = 20},
        {ui::VStack({.spacing = 1.59}, {ui::Image("alert_translator"), message}),
         ui::View(AppButton{AppButtonStyle::primary, foundation::localized("OK"), onDismiss}).frame(113, 46)});
    // The face's gradient turns half transparent towards the bottom: the lavender shows through,
    // within the face's own corners.
    const auto face = roundedCard().fill(warningGradient()).frame(284, 384.38).background(roundedCard().fill(lavender));
    // The white rim is 6 points wider and taller than the face (290 × 390.38 against 284 ×
    // 384.38), and the stack centres them, which leaves a 3-point white border.
    const auto card = ui::ZStack({roundedCard().fill(graphics::Color::white()).frame(290, 390.38),
                                  face,
                                  content});
    return ui::ZStack(ui::Alignment::top, {backPlate, card});
}

}  // namespace quimbel
