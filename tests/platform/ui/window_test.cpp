// The window on a real X server (a private Xvfb): it opens, shows its screen and answers a
// click that the server delivers.
#include <dlfcn.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>

#include "graphics/bitmap.hpp"
#include "ui/ui.hpp"
#include "ui/window.hpp"

extern char** environ;

namespace ui {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Starts a program and waits for it to end; answers its exit status.
int runProgram(std::vector<std::string> arguments) {
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A private X server for the test, on the display number it chooses.
class VirtualDisplay {
public:
    VirtualDisplay() {
        int fds[2];
        if (pipe(fds) != 0) return;
        std::vector<std::string> arguments{"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "800x1000x24",
                                           "-nolisten", "tcp"};
        std::vector<char*> argv;
        for (auto& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        const bool started = posix_spawnp(&pid_, argv[0], nullptr, nullptr, argv.data(), environ) == 0;
        close(fds[1]);
        std::string number;
        pollfd wait{fds[0], POLLIN, 0};
        while (started && poll(&wait, 1, 10000) > 0) {
            char c = 0;
            if (read(fds[0], &c, 1) != 1 || c == '\n') break;
            number += c;
        }
        close(fds[0]);
        if (!number.empty()) name_ = ":" + number;
    }
    ~VirtualDisplay() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    const std::string& name() const { return name_; }

private:
    pid_t pid_ = -1;
    std::string name_;
};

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
graphics::Bitmap screenshot(const std::string& display, const fs::path& file) {
    EXPECT_EQ(runProgram({"import", "-display", display, "-window", "root", "png:" + file.string()}), 0);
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
    const auto before = screenshot(display.name(), folder / "before.png");
    EXPECT_TRUE(near(before.pixel(left + 20, top + 20), graphics::Color::rgb255(0, 0, 200)));
    EXPECT_TRUE(near(before.pixel(left + 196, top + 426), graphics::Color::white()));

    clicker.click(left + 196, top + 380);
    ASSERT_TRUE(runUntil([&] { return window.screen().root().findText("thanks").exists(); }));
    const auto drawn = window.frameCount();
    runUntil([&] { return window.frameCount() > drawn; });
    const auto after = screenshot(display.name(), folder / "after.png");
    EXPECT_TRUE(near(after.pixel(left + 20, top + 20), graphics::Color::rgb255(0, 200, 0)));
    fs::remove_all(folder);
}

}  // namespace
}  // namespace ui
