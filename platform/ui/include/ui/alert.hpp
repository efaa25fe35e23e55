#pragma once

#include <functional>
#include <string>

namespace ui {

enum class AlertButtonRole { normal, cancel, destructive };

// A button of an alert. Every button closes the alert, then runs its action.
struct AlertButton {
    std::string title;
    std::function<void()> action{};
    AlertButtonRole role = AlertButtonRole::normal;
};

}  // namespace ui
