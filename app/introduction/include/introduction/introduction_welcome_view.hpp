#pragma once

#include "graphics/paint.hpp"
#include "ui/state.hpp"
#include "ui/view.hpp"

namespace quimbel {

// The first introduction page: "Welcome to Quimbel", with softer wording under the wording
// gate (`locked`), on a violet gradient from top to bottom.
// Each time the page comes into view, and unless this is a design-time preview run
// (XCODE_RUNNING_FOR_PREVIEWS=1), it reads the configuration's "DisplayDisclaimerAlert"; when
// that is on, the disclaimer alert shows 0.3 s later (also when the page has left the view by
// then: it shows when the page is back). "I understand" closes it. A page that is gone by then
// shows nothing.
struct IntroductionWelcomeView {
    explicit IntroductionWelcomeView(bool locked);

    ui::State<bool> showDisclaimerAlert{false};
    bool locked = false;

    static graphics::LinearGradient gradient();

    ui::View body() const;
};

}  // namespace quimbel
