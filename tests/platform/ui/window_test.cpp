// The window on a real X server (a private Xvfb): it opens, shows its screen and answers a
// click that the server delivers.
#include <dlfcn.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>

#include "graphics/bitmap.hpp"
#include "test_models.hpp"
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
    // Loads libX11 and libXtst at run time by soname; if either library or any of the five
    // functions is missing, or the display won't open, display_ stays null and available() answers
    // false.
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
    // Needs available() to be true, or it calls null pointers: moves the pointer to screen
    // position (x, y), presses and releases button 1 with no delay, and flushes so the queued
    // requests reach the server now.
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
    // EXPECT rather than ASSERT: a failed screenshot is recorded, but reading the PNG is still
    // tried.
    EXPECT_TRUE(display.screenshot("root", file));
    return graphics::Bitmap::readPNG(file);
}

// Only red, green and blue are compared, each strictly less than 0.05 apart; alpha is left out.
bool near(const graphics::Color& a, const graphics::Color& b) {
    return std::abs(a.red - b.red) < 0.05 && std::abs(a.green - b.green) < 0.05 && std::abs(a.blue - b.blue) < 0.05;
}

struct ClickScreen {
    State<bool> clicked{false};
    // The State handle is copied into the button's closure, so the action sets the same state the
    // body reads: blue background and "click me" before the click, green and "thanks" after it.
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
    // Both variables are set before the Window is built, so it opens through SDL's x11 driver on
    // this private server and not on the user's display.
    setenv("DISPLAY", display.name().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    XClicker clicker(display.name());
    ASSERT_TRUE(clicker.available());

    WindowOptions options;
    options.title = "Quimbel window test";
    Window window(ClickScreen{}, options);
    // Turns the loop in 10 ms slices until done() holds or 15 s pass, then asks done() once more,
    // so a condition met on the last turn still counts.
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
    // With left = 203 and top = 74, the first probe (223, 94) lands on the background near the
    // window's corner, and the second (399, 500) lands near the window's centre, inside the white
    // square.
    const auto before = screenshot(display, folder / "before.png");
    EXPECT_TRUE(near(before.pixel(left + 20, top + 20), graphics::Color::rgb255(0, 0, 200)));
    EXPECT_TRUE(near(before.pixel(left + 196, top + 426), graphics::Color::white()));

    // This is 46 points above the centre, still inside the 200-high square, so the click reaches
    // the button.
    clicker.click(left + 196, top + 380);
    // Waits on the view tree showing "thanks", then on one more drawn frame, so the screenshot
    // shows the redrawn screen.
    ASSERT_TRUE(runUntil([&] { return window.screen().root().findText("thanks").exists(); }));
    const auto drawn = window.frameCount();
    runUntil([&] { return window.frameCount() > drawn; });
    const auto after = screenshot(display, folder / "after.png");
    EXPECT_TRUE(near(after.pixel(left + 20, top + 20), graphics::Color::rgb255(0, 200, 0)));
    fs::remove_all(folder);
}

// Whether two pictures show the same colours (the X server keeps no alpha); says how many
// pixels differ.
::testing::AssertionResult sameColours(const graphics::Bitmap& actual, const graphics::Bitmap& expected) {
    if (actual.width() != expected.width() || actual.height() != expected.height()) {
        return ::testing::AssertionFailure() << "sizes " << actual.width() << "x" << actual.height() << " and "
                                             << expected.width() << "x" << expected.height();
    }
    long differing = 0;
    for (int y = 0; y < actual.height(); ++y) {
        // Rows are found through stride and read as 32-bit pixels; the mask drops the top byte,
        // the alpha that the screenshot lacks.
        const auto* a = reinterpret_cast<const std::uint32_t*>(actual.data() + static_cast<std::ptrdiff_t>(y) * actual.stride());
        const auto* b =
            reinterpret_cast<const std::uint32_t*>(expected.data() + static_cast<std::ptrdiff_t>(y) * expected.stride());
        for (int x = 0; x < actual.width(); ++x) differing += (a[x] & 0xffffffu) != (b[x] & 0xffffffu);
    }
    if (differing == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << differing << " pixels differ";
}

// A card with a soft shadow over a gradient, and a box a model moves.
struct MovingBox {
    // The body reads controls->x, so assigning x from the test makes the window draw again.
    ObservedObject<testing::Controls> controls;
    View body() const {
        return ZStack({LinearGradient({{graphics::Color::rgb255(116, 44, 239), 0}, {graphics::Color::rgb255(40, 60, 220), 1}},
                                      UnitPoint::top(), UnitPoint::bottom())
                           .ignoresSafeArea(),
                       RoundedRectangle(20).fill(graphics::Color::white()).frame(200, 120).shadow(graphics::Color::black(0.4), 12, 0, 6),
                       Color(graphics::Color::rgb255(254, 72, 114)).frame(40, 40).offset(controls->x.get(), 200)});
    }
};

TEST(Window, AtRestDrawsNothingAndShowsEachChangeAsAFullDrawingWould) {
    // At scale 2, a 393 × 852 window needs 786 × 1704 pixels, which fits on this screen.
    VirtualDisplay display("1000x1800");
    if (display.name().empty()) GTEST_SKIP() << "no X server (Xvfb) to open a window on";
    setenv("DISPLAY", display.name().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    auto controls = std::make_shared<testing::Controls>();
    WindowOptions options;
    options.title = "Quimbel resting window";
    options.scale = 2;
    Window window(MovingBox{controls}, options);
    auto turnFor = [&](std::chrono::milliseconds length) {
        const auto end = Clock::now() + length;
        while (Clock::now() < end) window.runOnce(std::chrono::milliseconds(10));
    };
    // The first 500 ms let the window draw; the next 300 ms with no change must add no frame at
    // all.
    turnFor(std::chrono::milliseconds(500));
    ASSERT_GT(window.frameCount(), 0u);
    const auto drawn = window.frameCount();
    turnFor(std::chrono::milliseconds(300));
    EXPECT_EQ(window.frameCount(), drawn) << "nothing changed, nothing was drawn";

    std::random_device random;
    const fs::path folder = fs::temp_directory_path() / ("quimbel-window-" + std::to_string(random()));
    fs::create_directories(folder);
    // Moving the box to -100 and then to 60 must each give exactly one new frame within 300 ms.
    for (double x : {-100.0, 60.0}) {
        SCOPED_TRACE(x);
        const auto before = window.frameCount();
        controls->x = x;
        turnFor(std::chrono::milliseconds(300));
        EXPECT_EQ(window.frameCount(), before + 1);
        const fs::path shot = folder / "window.png";
        // The window is captured by its title, so the picture holds only the window's own pixels
        // at scale 2.
        ASSERT_TRUE(display.screenshot(options.title, shot));
        // A full drawing of the current screen at the same scale is the reference for both the
        // window's last frame and what the server shows, so any part left stale by a partial
        // redraw shows up as differing pixels.
        const auto redrawn = window.screen().render(options.scale);
        EXPECT_TRUE(sameColours(window.lastFrame(), redrawn)) << "the window's picture against a full drawing";
        EXPECT_TRUE(sameColours(graphics::Bitmap::readPNG(shot), redrawn)) << "the screen against a full drawing";
    }
    fs::remove_all(folder);
}

}  // namespace
}  // namespace ui
