/*
 * The last introduction page hands its fixed amber-to-magenta gradient, its picture name and its
 * localised rating texts to IntroductionPage. The gradient is static, so the pager can paint this
 * page's background by index alone.
 */
#include "introduction/introduction_rating_view.hpp"

#include "foundation/locale.hpp"
#include "introduction/introduction_page.hpp"
#include "ui/style.hpp"

namespace quimbel {

using foundation::localized;

graphics::LinearGradient IntroductionRatingView::gradient() {
    return ui::linearGradient({graphics::Color::rgb255(236, 138, 29), graphics::Color::rgb255(178, 13, 120)},
                              graphics::UnitPoint::topLeading(), graphics::UnitPoint::bottom());
}

ui::View IntroductionRatingView::body() const {
    return IntroductionPage{gradient(), "onboarding_rating", localized("Help us become better"),
                            localized("If you love Quimbel, let us know!")};
}

}  // namespace quimbel
