// The program's window on a private X server, driven on virtual time through the changes a
// user sees first: the splash giving way to the main screen's sound board, a push of the player
// and its pop. Once a change is over, the window shows its finished state without any input.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "app/device_volume.hpp"
#include "concurrency/clock.hpp"
#include "graphics/bitmap.hpp"
#include "main_screen_environment.hpp"
#include "registry/registry.hpp"
#include "shell/quimbel_app_view.hpp"
#include "startup/app_readiness.hpp"
#include "ui/window.hpp"
#include "virtual_display.hpp"

namespace quimbel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class SilentVolume final : public DeviceVolume {
public:
    void setVolume(float) override {}
};

fs::path framesOutput() {
    const fs::path folder = QUIMBEL_WINDOW_OUTPUT;
    fs::create_directories(folder);
    return folder;
}

// Whether two pictures have the same pixels; says how many differ and where the first is.
::testing::AssertionResult samePixels(const graphics::Bitmap& actual, const graphics::Bitmap& expected) {
    if (actual.width() != expected.width() || actual.height() != expected.height()) {
        return ::testing::AssertionFailure() << "sizes " << actual.width() << "x" << actual.height() << " and "
                                             << expected.width() << "x" << expected.height();
    }
    long differing = 0;
    int firstX = -1, firstY = -1;
    for (int y = 0; y < actual.height(); ++y) {
        const auto* a = reinterpret_cast<const std::uint32_t*>(actual.data() + static_cast<std::ptrdiff_t>(y) * actual.stride());
        const auto* b = reinterpret_cast<const std::uint32_t*>(expected.data() + static_cast<std::ptrdiff_t>(y) * expected.stride());
        for (int x = 0; x < actual.width(); ++x) {
            // The X server keeps no alpha: compare the colour only.
            if ((a[x] & 0xffffffu) == (b[x] & 0xffffffu)) continue;
            if (differing++ == 0) firstX = x, firstY = y;
        }
    }
    if (differing == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << differing << " pixels differ, the first at (" << firstX << ", " << firstY << ")";
}

class WindowFramesTest : public ::testing::Test {
protected:
    static constexpr double scale = 2;
    // The frames a loaded machine manages: one every tenth of a second.
    static constexpr auto frameStep = 100ms;

    WindowFramesTest() {
        AppReadiness::resetForTesting();
        common::sharedRegistry().registerService<DeviceVolume>(std::make_shared<SilentVolume>());
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    ~WindowFramesTest() override {
        concurrency::MainActor::shared().runUntilIdle();
        AppReadiness::resetForTesting();
    }

    // Turns the window's loop for `length` of virtual time, a frame's time at each turn, with
    // no input.
    void runLoop(ui::Window& window, std::chrono::milliseconds length) {
        for (auto passed = 0ms; passed < length; passed += frameStep) {
            clock->advance(frameStep);
            window.runOnce(0ms);
        }
    }

    // The window's last frame, the X server's picture of the window and a forced redraw of the
    // screen are the same picture; the server's picture is kept as `name`.png, the redraw
    // beside it.
    void expectFinishedStateShown(ui::Window& window, const ui::testing::VirtualDisplay& display,
                                  const std::string& name) {
        SCOPED_TRACE(name);
        const auto shown = window.lastFrame();
        // The server has the window's last picture once it has handled what the window sent.
        std::this_thread::sleep_for(200ms);
        const fs::path screenshot = framesOutput() / (name + ".png");
        ASSERT_TRUE(display.screenshot("Quimbel", screenshot));
        const auto onScreen = graphics::Bitmap::readPNG(screenshot);
        const auto redrawn = window.screen().render(scale);
        redrawn.writePNG(framesOutput() / (name + "-redrawn.png"));
        EXPECT_TRUE(samePixels(shown, redrawn)) << "the window's last frame against a redraw";
        EXPECT_TRUE(samePixels(onScreen, redrawn)) << "the screen against a redraw";
    }

    // A later launch: the splash changes to the main screen, not to the introduction.
    shell_test::MainScreenEnvironment main;
    std::shared_ptr<concurrency::VirtualClock> clock = main.env.clock;
};

TEST_F(WindowFramesTest, TheSplashChangeAPushAndAPopEndOnTheirFinishedState) {
    ui::testing::VirtualDisplay display("1000x1800");
    if (display.name().empty()) GTEST_SKIP() << "no X server (Xvfb) to open a window on";
    ::setenv("DISPLAY", display.name().c_str(), 1);
    ::setenv("SDL_VIDEODRIVER", "x11", 1);

    ui::WindowOptions options;
    options.scale = scale;
    ui::Window window(QuimbelAppView{}, options);
    auto& screen = window.screen();
    runLoop(window, 1s);
    ASSERT_TRUE(screen.root().findImage("avatar_pet")) << "the splash shows until start-up is ready";

    AppReadiness::announce();
    runLoop(window, 1s);
    ASSERT_FALSE(screen.root().findImage("avatar_pet"));
    const auto card = screen.root().findText("Happy");
    ASSERT_TRUE(card);
    expectFinishedStateShown(window, display, "splash-to-board");

    screen.pointerDown(card.visualCenter());
    screen.pointerUp(card.visualCenter());
    runLoop(window, 1s);
    ASSERT_TRUE(screen.root().findImage("emoji_happy_hero"));
    expectFinishedStateShown(window, display, "push");

    const auto back = screen.root().findImage("back");
    ASSERT_TRUE(back);
    screen.pointerDown(back.visualCenter());
    screen.pointerUp(back.visualCenter());
    runLoop(window, 1s);
    ASSERT_FALSE(screen.root().findImage("emoji_happy_hero"));
    expectFinishedStateShown(window, display, "pop");
}

}  // namespace
}  // namespace quimbel
