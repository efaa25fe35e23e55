#pragma once

#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

#include "ui/state.hpp"
#include "ui/view.hpp"

namespace ui {

enum class ToolbarPlacement { leading, principal, trailing };

// A view in the navigation bar of the enclosing navigation stack.
struct ToolbarItem {
    ToolbarPlacement placement = ToolbarPlacement::trailing;
    View content;
};

namespace detail {
// The navigation stack over any path: its depth, the page for each pushed entry, and how to
// pop back to a depth.
View navigationStack(View root, std::function<std::size_t()> depth, std::function<View(std::size_t)> page,
                     std::function<void(std::size_t)> popTo);
}  // namespace detail

// A stack of pages under a navigation bar. The root is the first page; each entry of `path`
// pushes the page `destination` makes for it (sliding in from the trailing edge; popping slides
// it out). The bar, 44 points high below the top safe area, shows the top page's toolbar items
// (leading, principal, trailing), its title, and a back button unless hidden; its background
// unless hidden. The pages are laid out below the bar; a page that ignores the safe area
// reaches under it. Only the top page is shown.
template <typename Item>
View NavigationStack(Binding<std::vector<Item>> path, View root, std::function<View(const Item&)> destination) {
    return detail::navigationStack(
        std::move(root), [path] { return path.get().size(); },
        [path, destination](std::size_t index) {
            auto items = path.get();
            return index < items.size() ? destination(items[index]) : View();
        },
        [path](std::size_t depth) {
            auto items = path.get();
            if (depth < items.size()) items.resize(depth);
            path.set(std::move(items));
        });
}
// A navigation stack that only shows its root with its bar.
View NavigationStack(View root);

}  // namespace ui
