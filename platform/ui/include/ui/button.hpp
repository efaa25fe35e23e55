#pragma once

#include <functional>
#include <string>

#include "ui/view.hpp"

namespace ui {

// A control that runs `action` when it is tapped: pressed and released over its label. While
// pressed the label is dimmed (the default style). A disabled button does nothing.
View Button(std::function<void()> action, View label);
// A button with a text label in the accent colour.
View Button(std::string title, std::function<void()> action);

}  // namespace ui
