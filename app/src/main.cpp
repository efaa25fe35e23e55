#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/app_readiness.hpp"
#include "app/application_delegate.hpp"
#include "app/application_router.hpp"
#include "concurrency/main_actor.hpp"
#include "foundation/locale.hpp"
#include "foundation/logger.hpp"
#include "foundation/process_info.hpp"
#include "foundation/error.hpp"
#include "foundation/url.hpp"
#include "shell/basic_translation_root_view.hpp"
#include "shell/quimbel_app_view.hpp"
#include "sys/application.hpp"
#include "sys/user_notifications.hpp"
#include "ui/window.hpp"

namespace {

constexpr auto kStartupTimeout = std::chrono::seconds(60);

struct Arguments {
    std::optional<std::string> reminderToDeliver;
    std::vector<foundation::URL> urls;
    std::vector<std::string> unknown;
};

// quimbel [URL…] | quimbel --deliver-reminder IDENTIFIER
Arguments readArguments(int argc, char** argv) {
    Arguments arguments;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--deliver-reminder" && i + 1 < argc) {
            arguments.reminderToDeliver = argv[++i];
        } else if (auto url = foundation::URL::parse(argument); url && !argument.starts_with("-")) {
            arguments.urls.push_back(*url);
        } else {
            arguments.unknown.emplace_back(argument);
        }
    }
    return arguments;
}

// The run without a window (QUIMBEL_HEADLESS=1): start-up runs to its end, as far as the router
// leaving the splash, then the program exits; 1 when start-up does not finish in time.
int runHeadless(sys::Application& application) {
    const foundation::Logger log("Quimbel", "Main");
    application.becomeActive();
    auto router = std::make_shared<quimbel::ApplicationRouter>();
    router->start();
    const bool started = concurrency::MainActor::shared().runUntil(
        [&router] { return router->state().get() != quimbel::ApplicationState::splash; }, kStartupTimeout);
    if (!started) {
        log.error("Start-up did not finish within %ld seconds", static_cast<long>(kStartupTimeout.count()));
        return 1;
    }
    const char* screen = router->state().get() == quimbel::ApplicationState::main ? "main" : "onboarding";
    log.debug("Start-up finished, showing the %s screen", screen);
    std::fprintf(stderr, "Quimbel: start-up finished; the %s screen would show now\n", screen);
    application.resignActive();
    return 0;
}

// The window with the root view until the user closes it. The application is active while the
// window has the focus, and from the moment it opens.
int runWindow(sys::Application& application) {
    auto options = ui::WindowOptions::fromEnvironment();
    options.onFocusChange = [&application](bool focused) {
        if (focused) {
            application.becomeActive();
        } else {
            application.resignActive();
        }
    };
    std::unique_ptr<ui::Window> window;
    try {
        // Until the main screen exists, QUIMBEL_SCREEN=basic shows the basic translation screen.
        const bool basic = foundation::ProcessInfo::environment("QUIMBEL_SCREEN") == "basic";
        window = std::make_unique<ui::Window>(
            basic ? ui::View(quimbel::BasicTranslationRootView{}) : ui::View(quimbel::QuimbelAppView{}), options);
    } catch (const foundation::Error& error) {
        std::fprintf(stderr, "quimbel: cannot open the window: %s (QUIMBEL_HEADLESS=1 runs without one)\n",
                     error.what());
        return 1;
    }
    application.becomeActive();
    window->run();
    application.resignActive();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const Arguments arguments = readArguments(argc, argv);
    for (const auto& argument : arguments.unknown) std::fprintf(stderr, "quimbel: ignoring \"%s\"\n", argument.c_str());

    // A reminder's user timer starts the program to deliver it while the app is not running.
    if (arguments.reminderToDeliver) {
        sys::UserNotificationCenter::current().deliverFromTimer(*arguments.reminderToDeliver);
        return 0;
    }

    foundation::Localization::setUp();
    auto delegate = std::make_shared<quimbel::ApplicationDelegate>();
    sys::Application application(delegate);
    application.finishLaunching();
    sys::UserNotificationCenter::current().startDelivering();
    for (const auto& url : arguments.urls) application.open(url);

    if (foundation::ProcessInfo::environment("QUIMBEL_HEADLESS") == "1") return runHeadless(application);
    return runWindow(application);
}
