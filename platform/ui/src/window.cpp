#include "ui/window.hpp"

#include <SDL.h>
#include <cairo.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include <strings.h>

#include "concurrency/main_actor.hpp"
#include "foundation/error.hpp"
#include "foundation/logger.hpp"
#include "foundation/process_info.hpp"
#include "ui/clipboard.hpp"
#include "ui/permission_prompt.hpp"

namespace ui {

namespace {

const foundation::Logger& log() {
    // Never destroyed: other threads may still use it while the process exits.
    static const foundation::Logger& logger = *new foundation::Logger("Platform", "Window");
    return logger;
}

// Points a wheel notch scrolls.
constexpr double wheelStep = 40;
// Time the loop leaves between frames of an animation at least.
constexpr auto frameInterval = std::chrono::milliseconds(16);
// Time the main actor's queue may take between two frames.
constexpr auto queueBudget = std::chrono::milliseconds(8);
// How long the loop waits for input before it looks at the main actor's queue again (work
// posted there from other threads does not wake it)...
constexpr auto pollInterval = std::chrono::milliseconds(10);
// ...and once nothing has happened for a while: input still wakes it at once.
constexpr auto restingPollInterval = std::chrono::milliseconds(50);
constexpr auto restAfter = std::chrono::milliseconds(250);

// Whether SDL's video driver shows windows on a screen. SDL falls back to its drivers without
// one (offscreen, dummy, evdev) when no display answers; they count only when SDL_VIDEODRIVER
// (a driver name or a comma-separated list of them) asks for them.
bool showsWindows(const char* driver) {
    if (!driver || !*driver) return false;
    if (strcasecmp(driver, "offscreen") != 0 && strcasecmp(driver, "dummy") != 0 && strcasecmp(driver, "evdev") != 0) {
        return true;
    }
    const char* requested = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    std::string_view list = requested ? requested : "";
    while (!list.empty()) {
        const auto comma = list.find(',');
        const std::string name(list.substr(0, comma));
        if (strcasecmp(name.c_str(), driver) == 0) return true;
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    }
    return false;
}

std::optional<double> parseScale(const std::string& text) {
    double value = 0;
    const char* end = text.data() + text.size();
    auto [pointer, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || pointer != end || !(value >= 0.5 && value <= 4)) return std::nullopt;
    return value;
}

}  // namespace

WindowOptions WindowOptions::fromEnvironment() {
    WindowOptions options;
    if (auto text = foundation::ProcessInfo::environment("QUIMBEL_SCALE"); text && !text->empty()) {
        if (auto scale = parseScale(*text)) {
            options.scale = *scale;
        } else {
            log().error("QUIMBEL_SCALE=%s is not a scale from 0.5 to 4; using 1", *text);
        }
    }
    return options;
}

struct Window::State {
    WindowOptions options;
    SDL_Window* window = nullptr;
    int pixelWidth = 0;
    int pixelHeight = 0;
    // What the window shows, drawn by the screen where it changed and copied from there into
    // the window's surface.
    std::optional<graphics::Bitmap> picture;
    std::unique_ptr<Screen> screen;
    std::unique_ptr<PermissionPrompt> prompt;
    bool open = false;
    bool pointerDown = false;
    Point pointer;
    std::uint64_t frames = 0;
    // When the screen was last brought up to date, on its clock.
    std::optional<concurrency::TimePoint> lastFrameOnScreenClock;
    // When the loop last had something to do: input, work for the main actor, a drawing.
    std::chrono::steady_clock::time_point lastActivity = std::chrono::steady_clock::now();

    Point toPoints(int x, int y) const { return {x / options.scale, y / options.scale}; }

    // When the screen is to be drawn next, on the screen's clock: at once after a change, an
    // animation's next frame when it is due but a frame's time after the last frame at the
    // soonest; none while nothing changes.
    std::optional<concurrency::TimePoint> frameDue() const {
        auto due = screen->nextFrameTime();
        if (due && !screen->hasChangesToDraw() && lastFrameOnScreenClock) {
            due = std::max(*due, *lastFrameOnScreenClock + frameInterval);
        }
        return due;
    }

    void handle(const SDL_Event& event) {
        switch (event.type) {
        case SDL_QUIT: open = false; break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED && options.onFocusChange) {
                options.onFocusChange(true);
            } else if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST && options.onFocusChange) {
                options.onFocusChange(false);
            } else if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                       event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                // The desktop lost what the window showed, or the surface is a new one.
                screen->setNeedsDisplay(Rect(0, 0, options.metrics.size.width, options.metrics.size.height));
            } else if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
                open = false;
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (event.button.button != SDL_BUTTON_LEFT) break;
            pointerDown = true;
            pointer = toPoints(event.button.x, event.button.y);
            screen->pointerDown(pointer);
            break;
        case SDL_MOUSEMOTION:
            pointer = toPoints(event.motion.x, event.motion.y);
            if (pointerDown) screen->pointerMoved(pointer);
            break;
        case SDL_MOUSEBUTTONUP:
            if (event.button.button != SDL_BUTTON_LEFT || !pointerDown) break;
            pointerDown = false;
            pointer = toPoints(event.button.x, event.button.y);
            screen->pointerUp(pointer);
            break;
        case SDL_MOUSEWHEEL:
            screen->scrollWheel(pointer, -event.wheel.preciseX * wheelStep, -event.wheel.preciseY * wheelStep);
            break;
        case SDL_KEYDOWN:
            switch (event.key.keysym.sym) {
            case SDLK_ESCAPE: screen->keyDown(Key::escape); break;
            case SDLK_TAB: screen->keyDown(Key::tab); break;
            case SDLK_RETURN: screen->keyDown(Key::enter); break;
            default: screen->keyDown(Key::other); break;
            }
            break;
        default: break;
        }
    }

    void present() {
        lastFrameOnScreenClock = screen->now();
        std::vector<Rect> changed;
        {
            graphics::Canvas canvas(*picture);
            canvas.scale(options.scale, options.scale);
            changed = screen->drawChanges(canvas);
        }
        if (changed.empty()) return;
        cairo_surface_flush(picture->surface());
        if (!show(changed)) return;
        ++frames;
        lastActivity = std::chrono::steady_clock::now();
    }

    // Copies the changed rectangles of the picture into the window's surface and has them shown.
    bool show(const std::vector<Rect>& changed) {
        SDL_Surface* surface = SDL_GetWindowSurface(window);
        if (!surface) {
            log().error("Could not draw the window: %s", SDL_GetError());
            return false;
        }
        const SDL_Rect bounds{0, 0, std::min(surface->w, picture->width()), std::min(surface->h, picture->height())};
        // Cairo's ARGB32 is SDL's ARGB8888; a surface without alpha (RGB888) lays its pixels out alike.
        const bool sameLayout =
            surface->format->format == SDL_PIXELFORMAT_ARGB8888 || surface->format->format == SDL_PIXELFORMAT_RGB888;
        std::vector<SDL_Rect> rects;
        if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
        for (const Rect& rect : changed) {
            SDL_Rect wanted{static_cast<int>(rect.x()), static_cast<int>(rect.y()), static_cast<int>(rect.width()),
                            static_cast<int>(rect.height())};
            SDL_Rect part;
            if (!SDL_IntersectRect(&wanted, &bounds, &part)) continue;
            const std::uint8_t* from = picture->data() + static_cast<std::ptrdiff_t>(part.y) * picture->stride() + part.x * 4;
            auto* to = static_cast<std::uint8_t*>(surface->pixels) + static_cast<std::ptrdiff_t>(part.y) * surface->pitch +
                       part.x * surface->format->BytesPerPixel;
            if (sameLayout) {
                for (int row = 0; row < part.h; ++row) {
                    std::memcpy(to + static_cast<std::ptrdiff_t>(row) * surface->pitch,
                                from + static_cast<std::ptrdiff_t>(row) * picture->stride(), static_cast<std::size_t>(part.w) * 4);
                }
            } else {
                SDL_ConvertPixels(part.w, part.h, SDL_PIXELFORMAT_ARGB8888, from, picture->stride(),
                                  surface->format->format, to, surface->pitch);
            }
            rects.push_back(part);
        }
        if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
        if (rects.empty()) return false;
        if (SDL_UpdateWindowSurfaceRects(window, rects.data(), static_cast<int>(rects.size())) != 0) {
            log().error("Could not draw the window: %s", SDL_GetError());
            return false;
        }
        return true;
    }

    void release() {
        prompt.reset();
        Clipboard::install(nullptr, nullptr);
        if (window) SDL_DestroyWindow(window);
        window = nullptr;
        // The video subsystem stays up for the next window: shutting it down unloads the
        // display libraries SDL loaded, with what they keep for the process.
    }
};

Window::Window(View root, WindowOptions options) : state_(std::make_unique<State>()) {
    State& state = *state_;
    state.options = std::move(options);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        throw foundation::Error("ui.window", 1, std::string("No display to open the window on: ") + SDL_GetError());
    }
    if (!showsWindows(SDL_GetCurrentVideoDriver())) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        throw foundation::Error("ui.window", 3, "No display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY "
                                                "names one that answers)");
    }
    const auto& metrics = state.options.metrics;
    state.pixelWidth = std::max(1, static_cast<int>(std::lround(metrics.size.width * state.options.scale)));
    state.pixelHeight = std::max(1, static_cast<int>(std::lround(metrics.size.height * state.options.scale)));
    // The picture is drawn with cairo on the processor and shown through the window's surface:
    // on X11, the server's own copy of the changed rectangles. SDL would otherwise go through
    // OpenGL, which without a graphics card (Xvfb, a virtual machine) redraws the whole window
    // on the processor at every frame.
    if (std::strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    state.window = SDL_CreateWindow(state.options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                    state.pixelWidth, state.pixelHeight, SDL_WINDOW_HIDDEN);
    if (state.window) SDL_ShowWindow(state.window);
    if (!state.window || !SDL_GetWindowSurface(state.window)) {
        const std::string reason = SDL_GetError();
        state.release();
        throw foundation::Error("ui.window", 2, "Could not open the window: " + reason);
    }
    state.picture.emplace(state.pixelWidth, state.pixelHeight);
    state.screen = std::make_unique<Screen>(std::move(root), metrics);
    state.prompt = std::make_unique<PermissionPrompt>(*state.screen);
    Clipboard::install([](const std::string& text) { SDL_SetClipboardText(text.c_str()); },
                       [] {
                           char* text = SDL_GetClipboardText();
                           std::string copy = text ? text : "";
                           SDL_free(text);
                           return copy;
                       });
    state.open = true;
    log().debug("Window open: %d x %d pixels", state.pixelWidth, state.pixelHeight);
}

Window::~Window() {
    state_->prompt.reset();
    state_->screen.reset();
    state_->release();
}

Screen& Window::screen() { return *state_->screen; }

bool Window::isOpen() const { return state_->open; }

std::uint64_t Window::frameCount() const { return state_->frames; }

graphics::Bitmap Window::lastFrame() const {
    const graphics::Bitmap& picture = *state_->picture;
    graphics::Bitmap copy(picture.width(), picture.height());
    std::memcpy(copy.data(), picture.data(), static_cast<std::size_t>(picture.stride()) * picture.height());
    copy.markDirty();
    return copy;
}

void Window::close() { state_->open = false; }

bool Window::runOnce(std::optional<std::chrono::milliseconds> maximumWait) {
    State& state = *state_;
    if (!state.open) return false;
    const bool resting = std::chrono::steady_clock::now() - state.lastActivity > restAfter;
    auto wait = maximumWait.value_or(resting ? restingPollInterval : pollInterval);
    if (const auto due = state.frameDue()) {
        // Rounded up: woken a little early, the loop would find nothing due and turn again.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(*due - state.screen->now());
        wait = std::clamp(left, std::chrono::milliseconds(0), wait);
    }
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, static_cast<int>(wait.count()))) {
        state.handle(event);
        while (state.open && SDL_PollEvent(&event)) state.handle(event);
        state.lastActivity = std::chrono::steady_clock::now();
    }
    if (!state.open) return false;
    if (concurrency::MainActor::shared().runFor(queueBudget) > 0) state.lastActivity = std::chrono::steady_clock::now();
    if (state.screen->needsUpdate()) state.screen->update();
    if (const auto due = state.frameDue(); due && *due <= state.screen->now()) state.present();
    return state.open;
}

void Window::run() {
    while (runOnce()) {
    }
}

}  // namespace ui
