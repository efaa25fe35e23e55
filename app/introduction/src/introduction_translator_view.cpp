/*
 * The second introduction page picks its title and subtitle from `locked`: locked gives the play
 * wording, and unlocked the talk and translate wording. The gradient and the layout are the same
 * either way. Unlike the other pages, the gradient ends at the bottom-trailing corner.
 */
#include "introduction/introduction_translator_view.hpp"

#include "foundation/locale.hpp"
#include "introduction/introduction_page.hpp"
#include "ui/style.hpp"

namespace quimbel {

using foundation::localized;

graphics::LinearGradient IntroductionTranslatorView::gradient() {
    return ui::linearGradient({graphics::Color::rgb255(253, 72, 115), graphics::Color::rgb255(165, 69, 208)},
                              graphics::UnitPoint::topLeading(), graphics::UnitPoint::bottomTrailing());
}

ui::View IntroductionTranslatorView::body() const {
    const auto title = locked ? localized("Play with your cat") : localized("Talk to your cat");
    const auto subtitle = locked ? localized("Say something fun and play cat sounds!")
                                 : localized("Say something fun and translate it to cat speech!");
    return IntroductionPage{gradient(), "onboarding_translator", title, subtitle};
}

}  // namespace quimbel
