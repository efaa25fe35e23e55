#pragma once

#include <string>

#include "ui/view.hpp"

namespace ui {

// A text, set as plain text (never markup) in the environment's font, colour and text
// settings. It takes the width it needs up to what it is offered, wraps within it unless its
// line limit is 1, and shrinks (down to the minimum scale factor) and then truncates when it
// does not fit.
class Text : public View {
public:
    explicit Text(std::string content);
};

}  // namespace ui
