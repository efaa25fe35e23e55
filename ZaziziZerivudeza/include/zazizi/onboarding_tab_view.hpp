#pragma once

#include <chrono>
#include <memory>
#include <vector>

#include "ui/state.hpp"
#include "ui/view.hpp"
#include "zazizi/onboarding_page_controller.hpp"

namespace zazizi {

// A fixed list of pages shown one at a time, following an index its parent owns. When the index
// changes, the keyboard focus ends at once and, 0.05 seconds later, the page the index names
// then slides in straight from the page on screen (reverse when the index went down, forward
// otherwise), whatever the distance: pages in between are never shown. Setting the index to the
// value it has does nothing. There is no swiping and no page indicator.
//
// The page on screen is the view taken from the page list of the update that changed the index;
// page lists of later updates without a change are not installed. An index outside the pages
// shows no page. Used on the main actor.
struct OnboardingTabView {
    // Remembers the index of the page last put on screen; made once per view identity.
    class Coordinator {
    public:
        explicit Coordinator(int lastPage) : lastPage(lastPage) {}
        int lastPage;
    };

    static constexpr std::chrono::milliseconds pageChangeDelay{50};

    OnboardingTabView(std::vector<ui::View> pages, ui::Binding<int> currentPage);

    std::vector<ui::View> pages;
    ui::Binding<int> currentPage;
    ui::State<std::shared_ptr<Coordinator>> coordinator;
    ui::StateObject<OnboardingPageController> controller{[] { return std::make_shared<OnboardingPageController>(); }};

    ui::View body() const;

private:
    void makeController(OnboardingPageController& controller) const;
    void updateController(Coordinator& coordinator, const std::shared_ptr<OnboardingPageController>& controller) const;
};

}  // namespace zazizi
