#pragma once

#include <string>

#include "ui/view.hpp"

namespace quimbel {

// The two text styles of the introduction pages, for texts already localised. Both are white,
// centred line by line, at most two lines, with 20 points of room on the left and the right.
struct IntroductionTextStyle {
    // The title: through the title rule (diacritics folded unless the language is Russian), in
    // "Airfool" 30, shrinking to 70 % before it is cut at the end.
    static ui::View title(const std::string& text);
    // The subtitle: as written, in "MakiSans-Regular" 22, shrinking to 70 %.
    static ui::View subtitle(const std::string& text);
};

}  // namespace quimbel
