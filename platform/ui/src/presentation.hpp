#pragma once

#include <functional>

#include <string>
#include <vector>

#include "ui/alert.hpp"
#include "ui/environment.hpp"
#include "ui/view.hpp"

namespace ui::detail {

// What a presenting view asks the screen to show over everything else.
struct Presentation {
    enum class Kind { sheet, cover, alert };
    Kind kind = Kind::sheet;
    View content;
    // Closes the presentation the way the user does (writes false to the presenting binding).
    std::function<void()> dismiss;
    // The environment of the presenting view, which the content receives.
    Environment environment;
};

// The view of a system-style alert.
View alertView(const std::string& title, const std::string& message, const std::vector<AlertButton>& buttons,
               const std::function<void()>& close);

}  // namespace ui::detail
