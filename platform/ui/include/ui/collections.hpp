#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "ui/view.hpp"

namespace ui {

// Several views that a stack lays out as its own children.
View Group(std::vector<View> children);

// One view per item, each identified by its key (so items keep their state when the list
// changes order).
template <typename Item, typename Key, typename Build>
View ForEach(const std::vector<Item>& items, Key key, Build build) {
    std::vector<View> children;
    children.reserve(items.size());
    for (const Item& item : items) children.push_back(View(build(item)).id(ViewID(key(item))));
    return Group(std::move(children));
}

// One of two alternative branches: switching the condition replaces the shown branch with
// the other (the two have different identities, each with its own state).
View If(bool condition, View then, View otherwise = View());

}  // namespace ui
