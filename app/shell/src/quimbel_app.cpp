#include "shell/quimbel_app.hpp"

#include <chrono>
#include <cstdio>

#include "analytics/analytics.hpp"
#include "concurrency/exit_guard.hpp"
#include "concurrency/main_actor.hpp"
#include "foundation/error.hpp"
#include "foundation/logger.hpp"
#include "foundation/process_info.hpp"
#include "registry/registry.hpp"
#include "shell/quimbel_app_view.hpp"
#include "startup/application_router.hpp"
#include "sys/user_notifications.hpp"
#include "translator/document_files.hpp"
#include "ui/window.hpp"

namespace quimbel {

namespace {

constexpr auto kStartupTimeout = std::chrono::seconds(60);
// How long the headless run gives what start-up sent to analytics before it exits.
constexpr auto kDeliveryTimeout = std::chrono::seconds(2);
// How long a closed window waits for the screens' work to wind down (a recording to finish,
// half-made movies to be removed).
constexpr auto kWindDownTimeout = std::chrono::seconds(10);

}  // namespace

QuimbelApp::QuimbelApp() : delegate_(std::make_shared<ApplicationDelegate>()), application_(delegate_) {}

ui::View QuimbelApp::body() { return QuimbelAppView{}; }

int QuimbelApp::run(const std::vector<foundation::URL>& urls) {
    // What an earlier process could not finish or remove (it was killed, say) goes first.
    removeAbandonedDocumentFiles();
    application_.finishLaunching();
    sys::UserNotificationCenter::current().startDelivering();
    for (const auto& url : urls) application_.open(url);
    if (foundation::ProcessInfo::environment("QUIMBEL_HEADLESS") == "1") return runHeadless();
    return runWindow();
}

// Start-up runs to its end, as far as the router leaving the splash, then the program exits.
int QuimbelApp::runHeadless() {
    const foundation::Logger log("Quimbel", "Main");
    application_.becomeActive();
    auto router = std::make_shared<ApplicationRouter>();
    router->start();
    const bool started = concurrency::MainActor::shared().runUntil(
        [&router] { return router->state().get() != ApplicationState::splash; }, kStartupTimeout);
    if (!started) {
        log.error("Start-up did not finish within %ld seconds", static_cast<long>(kStartupTimeout.count()));
        return 1;
    }
    const char* screen = router->state().get() == ApplicationState::main ? "main" : "onboarding";
    log.debug("Start-up finished, showing the %s screen", screen);
    // The ready steps' events ("AppLaunched") are delivered on the pool: let them arrive.
    const auto analytics = common::sharedRegistry().resolve<common::Analytics>();
    if (!concurrency::MainActor::shared().runUntil([&analytics] { return !analytics->hasPendingDeliveries(); },
                                                   kDeliveryTimeout)) {
        log.error("Analytics deliveries still pending after %ld seconds", static_cast<long>(kDeliveryTimeout.count()));
    }
    std::fprintf(stderr, "Quimbel: start-up finished; the %s screen would show now\n", screen);
    application_.resignActive();
    return 0;
}

// The window with the root view until the user closes it. The application is active while the
// window has the focus, and from the moment it opens.
int QuimbelApp::runWindow() {
    auto options = ui::WindowOptions::fromEnvironment();
    options.onFocusChange = [this](bool focused) {
        if (focused) {
            application_.becomeActive();
        } else {
            application_.resignActive();
        }
    };
    std::unique_ptr<ui::Window> window;
    try {
        window = std::make_unique<ui::Window>(body(), options);
    } catch (const foundation::Error& error) {
        std::fprintf(stderr, "quimbel: cannot open the window: %s (QUIMBEL_HEADLESS=1 runs without one)\n",
                     error.what());
        return 1;
    }
    application_.becomeActive();
    window->run();
    // The screens go with the window, and their models wind down what they started: a
    // recording is finished, a processing cancelled and its partial files removed.
    window.reset();
    if (!concurrency::ExitGuard::waitUntilReleased(kWindDownTimeout)) {
        foundation::Logger("Quimbel", "Main")
            .error("Work still under way after %ld seconds; quitting all the same",
                   static_cast<long>(kWindDownTimeout.count()));
    }
    application_.resignActive();
    return 0;
}

}  // namespace quimbel
