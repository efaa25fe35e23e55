#pragma once

#include <vector>

#include "ui/state.hpp"
#include "ui/view.hpp"

namespace ui {

struct TabViewOptions {
    // Whether a horizontal swipe turns the page; without it only the selection does.
    bool swipes = true;
};

// Pages side by side, one shown at a time: the page whose index `selection` holds. A
// horizontal swipe moves to the next or previous page and writes its index; a new selection
// slides to its page (animated when the change is). Only the shown page is in view (its
// onAppear runs each time it is selected). No page index is drawn. A pager that reaches under
// the safe area still lays each page out in its safe part; what in a page ignores the safe
// area reaches under the insets.
View TabView(Binding<int> selection, std::vector<View> pages, TabViewOptions options = {});

}  // namespace ui
