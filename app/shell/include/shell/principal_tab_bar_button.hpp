#pragma once

#include <string>

#include "ui/view.hpp"

namespace quimbel {

// One button of the main screen's tab bar: a raised pill in the app button's colours (blue
// while selected, pink otherwise) with the icon and the title side by side; the selected one
// sits on a white plate that shows as a rim of 3 around it. It fills the space it is offered and
// has no action of its own: the tab bar handles the tap.
struct PrincipalTabBarButton {
    // The name of the icon image.
    std::string icon;
    // The label, already localised.
    std::string title;
    bool isSelected = false;

    ui::View body() const;
};

}  // namespace quimbel
