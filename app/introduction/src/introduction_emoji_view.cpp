/*
 * The third introduction page hands its fixed coral-to-orange gradient, its picture name and its
 * localised texts to IntroductionPage, which does the whole layout. The gradient is static, so the
 * pager can paint this page's background without building the page.
 */
#include "introduction/introduction_emoji_view.hpp"

#include "foundation/locale.hpp"
#include "introduction/introduction_page.hpp"
#include "ui/style.hpp"

namespace quimbel {

using foundation::localized;

graphics::LinearGradient IntroductionEmojiView::gradient() {
    return ui::linearGradient({graphics::Color::rgb255(255, 120, 128), graphics::Color::rgb255(255, 107, 44)},
                              graphics::UnitPoint::topLeading(), graphics::UnitPoint::bottom());
}

ui::View IntroductionEmojiView::body() const {
    return IntroductionPage{gradient(), "onboarding_emoji", localized("Explore cat emoji"),
                            localized("See which sounds your cat loves the most!")};
}

}  // namespace quimbel
