#pragma once

#include "ui/view.hpp"

namespace ui {

// When a scroll view draws its indicator: for a moment after the content moves, or all the
// time the content is longer than the view (so a reader sees that there is more).
enum class ScrollIndicatorVisibility { whileMoving, whileScrollable };

struct ScrollOptions {
    Axis axis = Axis::vertical;
    bool showsIndicators = true;
    ScrollIndicatorVisibility indicatorVisibility = ScrollIndicatorVisibility::whileMoving;
};

// Content larger than the view, moved by dragging or the mouse wheel. The content is offered
// the view's width (vertical scrolling) and takes the height it needs. It is not clipped unless
// clipped() is applied. A tap that does not move reaches the content.
View ScrollView(View content, ScrollOptions options = {});

}  // namespace ui
