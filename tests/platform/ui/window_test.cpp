// The window on a real X server (a private Xvfb): it opens, shows its screen and answers a
// click that the server delivers.
#include <dlfcn.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>

#include "graphics/bitmap.hpp"
#include "ui/ui.hpp"
#include "ui/window.hpp"
#include "virtual_display.hpp"

namespace ui {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using testing::VirtualDisplay;

// Clicks through the server's test extension, as a user's mouse would.
class XClicker {
public:
    explicit XClicker(const std::string& display) {
        x11_ = dlopen("libX11.so.6", RTLD_NOW);
        xtest_ = dlopen("libXtst.so.6", RTLD_NOW);
        if (!x11_ || !xtest_) return;
        auto open = reinterpret_cast<void* (*)(const char*)>(dlsym(x11_, "XOpenDisplay"));
        flush_ = reinterpret_cast<int (*)(void*)>(dlsym(x11_, "XFlush"));
        close_ = reinterpret_cast<int (*)(void*)>(dlsym(x11_, "XCloseDisplay"));
        motion_ = reinterpret_cast<int (*)(void*, int, int, int, unsigned long)>(dlsym(xtest_, "XTestFakeMotionEvent"));
        button_ = reinterpret_cast<int (*)(void*, unsigned, int, unsigned long)>(dlsym(xtest_, "XTestFakeButtonEvent"));
        if (open && flush_ && close_ && motion_ && button_) display_ = open(display.c_str());
    }
    // The libraries stay loaded: what they keep for the process is theirs.
    ~XClicker() {
        if (display_) close_(display_);
    }
    bool available() const { return display_ != nullptr; }
    void click(int x, int y) {
        motion_(display_, -1, x, y, 0);
        button_(display_, 1, 1, 0);
        button_(display_, 1, 0, 0);
        flush_(display_);
    }

private:
    void* x11_ = nullptr;
    void* xtest_ = nullptr;
    void* display_ = nullptr;
    int (*flush_)(void*) = nullptr;
    int (*close_)(void*) = nullptr;
    int (*motion_)(void*, int, int, int, unsigned long) = nullptr;
    int (*button_)(void*, unsigned, int, unsigned long) = nullptr;
};

// The X server's picture of the whole screen.
graphics::Bitmap screenshot(const VirtualDisplay& display, const fs::path& file) {
    EXPECT_TRUE(display.screenshot("root", file));
    return graphics::Bitmap::readPNG(file);
}

bool near(const graphics::Color& a, const graphics::Color& b) {
    return std::abs(a.red - b.red) < 0.05 && std::abs(a.green - b.green) < 0.05 && std::abs(a.blue - b.blue) < 0.05;
}

struct ClickScreen {
    State<bool> clicked{false};
    View body() const {
        auto clicked = this->clicked;
        return ZStack({Color(*clicked ? graphics::Color::rgb255(0, 200, 0) : graphics::Color::rgb255(0, 0, 200)).ignoresSafeArea(),
                       Button([clicked] { clicked.set(true); },
                              Color::white().frame(200, 200).overlay(Text(*clicked ? "thanks" : "click me")))});
    }
};

TEST(Window, OpensShowsItsScreenAndAnswersAClick) {
    VirtualDisplay display;
    if (display.name().empty()) GTEST_SKIP() << "no X server (Xvfb) to open a window on";
    setenv("DISPLAY", display.name().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    XClicker clicker(display.name());
    ASSERT_TRUE(clicker.available());

    WindowOptions options;
    options.title = "Quimbel window test";
    Window window(ClickScreen{}, options);
    auto runUntil = [&](const std::function<bool()>& done) {
        const auto deadline = Clock::now() + std::chrono::seconds(15);
        while (!done() && Clock::now() < deadline) window.runOnce(std::chrono::milliseconds(10));
        return done();
    };
    ASSERT_TRUE(runUntil([&] { return window.frameCount() > 0; }));
    // Give the server a moment to show the window, with a few more turns of the loop.
    const auto settle = Clock::now() + std::chrono::milliseconds(500);
    runUntil([&] { return Clock::now() > settle; });

    std::random_device random;
    const fs::path folder = fs::temp_directory_path() / ("quimbel-window-" + std::to_string(random()));
    fs::create_directories(folder);
    // The window of 393 × 852 is centred on the 800 × 1000 screen.
    const int left = (800 - 393) / 2, top = (1000 - 852) / 2;
    const auto before = screenshot(display, folder / "before.png");
    EXPECT_TRUE(near(before.pixel(left + 20, top + 20), graphics::Color::rgb255(0, 0, 200)));
    EXPECT_TRUE(near(before.pixel(left + 196, top + 426), graphics::Color::white()));

    clicker.click(left + 196, top + 380);
    ASSERT_TRUE(runUntil([&] { return window.screen().root().findText("thanks").exists(); }));
    const auto drawn = window.frameCount();
    runUntil([&] { return window.frameCount() > drawn; });
    const auto after = screenshot(display, folder / "after.png");
    EXPECT_TRUE(near(after.pixel(left + 20, top + 20), graphics::Color::rgb255(0, 200, 0)));
    fs::remove_all(folder);
}

}  // namespace
}  // namespace ui
