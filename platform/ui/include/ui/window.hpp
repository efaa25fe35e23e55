#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "graphics/bitmap.hpp"
#include "ui/screen.hpp"

namespace ui {

struct WindowOptions {
    std::string title = "Quimbel";
    ScreenMetrics metrics;
    // Pixels per point.
    double scale = 1;
    // Told when the window gains the focus (true) and loses it (false): the application's
    // lifecycle follows it (becomes active, resigns).
    std::function<void(bool focused)> onFocusChange;

    // The defaults with the scale of QUIMBEL_SCALE (a number from 0.5 to 4; 1 when unset;
    // another value is reported and ignored).
    static WindowOptions fromEnvironment();
};

// The desktop window that shows a screen the size of a phone's: SDL2 draws the screen's
// picture (drawn with cairo at the window's scale) and brings the mouse, the wheel, the keys
// and the focus. Its frame loop runs the main actor's queue between frames and draws only when
// something changed or animates. While it exists, permission requests are asked on its screen
// and the clipboard is the desktop's. Main thread only; one window at a time.
class Window {
public:
    // Opens the window; throws foundation::Error when there is no display to open it on: no X11
    // or Wayland display, unless SDL_VIDEODRIVER asks for SDL's offscreen or dummy driver.
    explicit Window(View root, WindowOptions options = WindowOptions::fromEnvironment());
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    Screen& screen();

    // Runs the frame loop until the window is closed.
    void run();
    // One turn of the loop: waits up to `wait` for input, handles it, runs the main actor's
    // queue, brings the screen up to date and draws it when needed. False once closed. Without
    // a `wait`, the loop's own: short while anything happens (work for the main actor may come
    // from other threads), longer once the window has been at rest for a while.
    bool runOnce(std::optional<std::chrono::milliseconds> wait = std::nullopt);
    void close();
    bool isOpen() const;
    // How many times the window has been drawn.
    std::uint64_t frameCount() const;
    // A copy of the picture the window showed last, in pixels (points times the scale).
    graphics::Bitmap lastFrame() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace ui
