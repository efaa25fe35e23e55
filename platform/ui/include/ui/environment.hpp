#pragma once

#include <functional>
#include <optional>

#include "foundation/locale.hpp"
#include "foundation/url.hpp"
#include "graphics/font.hpp"
#include "graphics/text.hpp"
#include "ui/style.hpp"

namespace ui {

// Values a view receives from its ancestors: the locale, actions the platform offers, and the
// text and colour settings that modifiers such as font() pass down.
struct Environment {
    // The platform's actions: URLs open with the desktop's application for them (see
    // sys::openURL); a review request is logged, the desktop having no review prompt (an app
    // may install its own); dismissing and resigning the focus do nothing outside a screen.
    Environment();

    foundation::Locale locale = foundation::Locale::current();
    // Opens a URL with the desktop's application for it.
    std::function<void(const foundation::URL&)> openURL;
    // Asks the user for a review of the app.
    std::function<void()> requestReview;
    // Closes the sheet or cover the view is presented in; does nothing elsewhere.
    std::function<void()> dismiss;
    // Ends the keyboard focus (hides the keyboard): the focused view lets go of it.
    std::function<void()> resignFocus;

    Font font = Font::system(17);
    ShapeStyle foregroundStyle = graphics::Color::black();
    std::optional<int> lineLimit{};
    double minimumScaleFactor = 1;
    TruncationMode truncationMode = TruncationMode::tail;
    TextAlignment multilineTextAlignment = TextAlignment::leading;
    double tracking = 0;
    bool isEnabled = true;

    // The environment of the view whose body is being computed (the screen's defaults outside
    // of that). Read it in body() and capture what the actions need.
    static const Environment& current();
};

}  // namespace ui
