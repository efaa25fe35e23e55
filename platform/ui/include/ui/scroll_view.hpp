#pragma once

#include "ui/view.hpp"

namespace ui {

struct ScrollOptions {
    Axis axis = Axis::vertical;
    bool showsIndicators = true;
};

// Content larger than the view, moved by dragging or the mouse wheel. The content is offered
// the view's width (vertical scrolling) and takes the height it needs. It is not clipped unless
// clipped() is applied. A tap that does not move reaches the content.
View ScrollView(View content, ScrollOptions options = {});

}  // namespace ui
