/*
 * Holds the page on screen and a serial bumped for each new page; show and showNothing signal a
 * coming change before replacing or clearing it.
 */
#include "zazizi/onboarding_page_controller.hpp"

namespace zazizi {

void OnboardingPageController::setUp(std::optional<Page> page) {
    setUp_ = true;
    if (page) page->serial = ++serial_;
    page_ = std::move(page);
}

void OnboardingPageController::show(std::size_t index, ui::View view, PageDirection direction) {
    sendWillChange();
    page_ = Page{index, std::move(view), direction, ++serial_};
}

void OnboardingPageController::showNothing(PageDirection direction) {
    sendWillChange();
    leavingDirection_ = direction;
    page_.reset();
}

}  // namespace zazizi
