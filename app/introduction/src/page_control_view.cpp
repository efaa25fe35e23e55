/*
 * Draws one circle per page in a row, filled with the primary colour at the current index and the
 * secondary colour elsewhere.
 */
#include "introduction/page_control_view.hpp"

#include <cassert>
#include <vector>

#include "ui/shapes.hpp"
#include "ui/stacks.hpp"

namespace quimbel {

ui::View PageControlView::body() const {
    assert(count >= 0 && "a page control has no negative number of dots");
    const int current = currentIndex.get();
    std::vector<ui::View> dots;
    for (int index = 0; index < count; ++index) {
        // A current index outside 0 to count-1 highlights no dot. Each dot's id is its index, so
        // dot 2 of 5 is always id 2.
        dots.push_back(ui::Circle()
                           .fill(index == current ? primaryColor : secondaryColor)
                           .frame(circleSize, circleSize)
                           .id(index));
    }
    return ui::HStack({.alignment = ui::VerticalAlignment::center, .spacing = circleSpacing}, std::move(dots));
}

}  // namespace quimbel
