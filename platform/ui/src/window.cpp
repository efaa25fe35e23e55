#include "ui/window.hpp"

#include <SDL.h>
#include <cairo.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>
#include <string_view>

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
// Time the loop leaves between frames of an animation.
constexpr auto frameInterval = std::chrono::milliseconds(16);
// Time the main actor's queue may take between two frames.
constexpr auto queueBudget = std::chrono::milliseconds(8);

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
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int pixelWidth = 0;
    int pixelHeight = 0;
    // What the window shows, drawn by the screen and copied into the texture.
    std::optional<graphics::Bitmap> picture;
    std::unique_ptr<Screen> screen;
    std::unique_ptr<PermissionPrompt> prompt;
    bool open = false;
    bool pointerDown = false;
    Point pointer;
    std::uint64_t frames = 0;
    std::chrono::steady_clock::time_point lastFrame;

    Point toPoints(int x, int y) const { return {x / options.scale, y / options.scale}; }

    void handle(const SDL_Event& event) {
        switch (event.type) {
        case SDL_QUIT: open = false; break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED && options.onFocusChange) {
                options.onFocusChange(true);
            } else if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST && options.onFocusChange) {
                options.onFocusChange(false);
            } else if (event.window.event == SDL_WINDOWEVENT_EXPOSED) {
                screen->setNeedsDisplay();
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
        {
            graphics::Canvas canvas(*picture);
            canvas.scale(options.scale, options.scale);
            screen->draw(canvas);
        }
        cairo_surface_flush(picture->surface());
        if (SDL_UpdateTexture(texture, nullptr, picture->data(), picture->stride()) != 0) {
            log().error("Could not draw the window: %s", SDL_GetError());
            return;
        }
        SDL_RenderClear(renderer);
        SDL_RenderCopy(renderer, texture, nullptr, nullptr);
        SDL_RenderPresent(renderer);
        ++frames;
        lastFrame = std::chrono::steady_clock::now();
    }

    void release() {
        prompt.reset();
        Clipboard::install(nullptr, nullptr);
        if (texture) SDL_DestroyTexture(texture);
        if (renderer) SDL_DestroyRenderer(renderer);
        if (window) SDL_DestroyWindow(window);
        texture = nullptr;
        renderer = nullptr;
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
    // Hidden until its renderer is made: a renderer of another kind than the window was made for
    // has SDL make the window again, and a window shown meanwhile would appear and vanish.
    state.window = SDL_CreateWindow(state.options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                    state.pixelWidth, state.pixelHeight, SDL_WINDOW_HIDDEN);
    if (state.window) state.renderer = SDL_CreateRenderer(state.window, -1, 0);
    if (state.renderer) {
        state.texture = SDL_CreateTexture(state.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                          state.pixelWidth, state.pixelHeight);
    }
    if (!state.texture) {
        const std::string reason = SDL_GetError();
        state.release();
        throw foundation::Error("ui.window", 2, "Could not open the window: " + reason);
    }
    SDL_ShowWindow(state.window);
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

bool Window::runOnce(std::chrono::milliseconds wait) {
    State& state = *state_;
    if (!state.open) return false;
    if (state.screen->isAnimating()) {
        const auto next = state.lastFrame + frameInterval;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(next - std::chrono::steady_clock::now());
        wait = std::clamp(left, std::chrono::milliseconds(0), wait);
    }
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, static_cast<int>(wait.count()))) {
        state.handle(event);
        while (state.open && SDL_PollEvent(&event)) state.handle(event);
    }
    if (!state.open) return false;
    concurrency::MainActor::shared().runFor(queueBudget);
    if (state.screen->needsUpdate()) state.screen->update();
    if (state.screen->needsDisplay()) state.present();
    return state.open;
}

void Window::run() {
    while (runOnce()) {
    }
}

}  // namespace ui
