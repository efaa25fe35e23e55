#pragma once

#include <memory>
#include <vector>

#include "foundation/url.hpp"
#include "startup/application_delegate.hpp"
#include "sys/application.hpp"
#include "ui/view.hpp"

namespace quimbel {

// The app object: it makes the one application delegate, launches the application with it and
// shows the window, whose content is the root view, until the user closes it. Made once, by
// the program's entry, on the main thread.
class QuimbelApp {
public:
    QuimbelApp();
    QuimbelApp(const QuimbelApp&) = delete;
    QuimbelApp& operator=(const QuimbelApp&) = delete;

    // Finishes launching, starts delivering reminders, hands over the URLs the program was
    // started with, then shows the window until it closes (0), or 1 when it cannot open.
    // With QUIMBEL_HEADLESS=1 it runs the start-up without a window instead: 0 once the router
    // has left the splash, 1 when that takes longer than a minute.
    int run(const std::vector<foundation::URL>& urls);

    // The window's content: the root view.
    static ui::View body();

private:
    int runHeadless();
    int runWindow();

    std::shared_ptr<ApplicationDelegate> delegate_;
    sys::Application application_;
};

}  // namespace quimbel
