/*
 * Shows one page at a time with a sliding transition, driven by a bound index. The first body pass
 * sets the controller up with the bound page; later passes compare the index with the
 * coordinator's lastPage and, on a change, post a delayed block to the main actor that shows the
 * page bound at that moment, sliding in the matching direction. Each shown page gets a new serial
 * as its id, so it is treated as a new view and the transition runs.
 */
#include "zazizi/onboarding_tab_view.hpp"

#include <cstddef>
#include <optional>

#include "concurrency/main_actor.hpp"
#include "ui/animation.hpp"
#include "ui/environment.hpp"
#include "ui/stacks.hpp"

namespace zazizi {

namespace {

std::optional<std::size_t> pageIndex(int value, std::size_t count) {
    if (value < 0 || static_cast<std::size_t>(value) >= count) return std::nullopt;
    return static_cast<std::size_t>(value);
}

// A page comes in from one side and leaves at the other.
ui::Transition slide(PageDirection entering, PageDirection leaving) {
    const auto insertion = ui::Transition::move(entering == PageDirection::forward ? ui::Edge::trailing : ui::Edge::leading);
    // Forward brings the new page in from the trailing edge and sends the old one out at the
    // leading edge; reverse mirrors both.
    const auto removal = ui::Transition::move(leaving == PageDirection::forward ? ui::Edge::leading : ui::Edge::trailing);
    return ui::Transition::asymmetric(insertion, removal);
}

}  // namespace

OnboardingTabView::OnboardingTabView(std::vector<ui::View> pages, ui::Binding<int> currentPage)
    : pages(std::move(pages)),
      currentPage(std::move(currentPage)),
      coordinator(std::make_shared<Coordinator>(this->currentPage.get())) {}

void OnboardingTabView::makeController(OnboardingPageController& controller) const {
    const int value = currentPage.get();
    std::optional<OnboardingPageController::Page> first;
    if (auto index = pageIndex(value, pages.size())) {
        // The serial 0 here is replaced by setUp with the controller's next serial.
        first = OnboardingPageController::Page{*index, pages[*index], PageDirection::forward, 0};
    }
    controller.setUp(std::move(first));
}

void OnboardingTabView::updateController(Coordinator& remembered,
                                         const std::shared_ptr<OnboardingPageController>& controller) const {
    const int value = currentPage.get();
    // An unchanged index does nothing, so repeated body passes post no blocks.
    if (value == remembered.lastPage) return;

    if (const auto& resignFocus = ui::Environment::current().resignFocus) resignFocus();
    // Example: going from lastPage 3 to 1 is reverse, from 1 to 3 forward.
    const PageDirection direction = value < remembered.lastPage ? PageDirection::reverse : PageDirection::forward;
    controller->setLeavingDirection(direction);
    // The block reads the index when it runs, and shows that page of this update's list.
    std::weak_ptr<OnboardingPageController> weakController = controller;
    concurrency::MainActor::shared().postAfter(
        pageChangeDelay, [weakController, pages = pages, binding = currentPage, direction] {
            const auto shown = weakController.lock();
            if (!shown) return;
            ui::withDefaultAnimation([&] {
                if (auto index = pageIndex(binding.get(), pages.size())) {
                    shown->show(*index, pages[*index], direction);
                } else {
                    shown->showNothing(direction);
                }
            });
        });
    // Recorded now, not when the block runs, so a second change during the delay is compared
    // against this value.
    remembered.lastPage = value;
}

ui::View OnboardingTabView::body() const {
    // The coordinator is read first, so that it is made with the index of the first update.
    Coordinator& remembered = **coordinator;
    const std::shared_ptr<OnboardingPageController> shown = controller.get();
    if (!shown->isSetUp()) {
        makeController(*shown);
    } else {
        updateController(remembered, shown);
    }
    ui::View content;
    if (const auto& page = shown->page()) {
        content = page->view.transition(slide(page->direction, shown->leavingDirection())).id(ui::ViewID(page->serial));
    }
    return ui::ZStack({content}).frame(ui::FlexibleFrame{.maxWidth = ui::infinity, .maxHeight = ui::infinity}).clipped();
}

}  // namespace zazizi
