#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "concurrency/observable.hpp"
#include "ui/view.hpp"

namespace zazizi {

// Which way a page change slides: forward brings the new page in from the trailing edge and
// sends the old one out at the leading edge; reverse the other way round.
enum class PageDirection { forward, reverse };

// The paged display behind OnboardingTabView: which page is on screen, as a view installed when
// the page changed (later values of the page list do not replace it; the view still updates
// from the state it observes). An observable model on the main actor.
class OnboardingPageController final : public concurrency::ObservableObject {
public:
    struct Page {
        std::size_t index = 0;
        ui::View view;
        PageDirection direction = PageDirection::forward;  // the way it came in
        std::uint64_t serial = 0;                         // one per installation
    };

    bool isSetUp() const { return setUp_; }
    // The first page, at once and without announcing a change (while the view is computed);
    // none when `page` is absent.
    void setUp(std::optional<Page> page);

    // Replaces the page on screen with `view` (or with nothing), sliding in `direction` when the
    // current transaction animates.
    void show(std::size_t index, ui::View view, PageDirection direction);
    void showNothing(PageDirection direction);

    // The way the page on screen will leave: that of the latest page change asked for. Set
    // without announcing a change, while the view is computed.
    void setLeavingDirection(PageDirection direction) { leavingDirection_ = direction; }
    PageDirection leavingDirection() const { return leavingDirection_; }

    const std::optional<Page>& page() const { return page_; }
    // How many pages have been installed, the first one included.
    std::uint64_t installations() const { return serial_; }

private:
    bool setUp_ = false;
    std::optional<Page> page_;
    PageDirection leavingDirection_ = PageDirection::forward;
    std::uint64_t serial_ = 0;
};

}  // namespace zazizi
