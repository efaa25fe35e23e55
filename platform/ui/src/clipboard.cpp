/*
 * Routes clipboard text through a setter and a getter once they are installed, and otherwise keeps
 * it in a process-wide string. Each direction is checked on its own, so installing only a setter
 * still reads from the string, and installing only a getter leaves writes going to the string.
 */
#include "ui/clipboard.hpp"

namespace ui {

namespace {
struct ClipboardState {
    std::string own;
    std::function<void(const std::string&)> set;
    std::function<std::string()> get;
};
ClipboardState& state() {
    // Never destroyed: other threads may still use it while the process exits.
    static ClipboardState& clipboard = *new ClipboardState();
    return clipboard;
}
}  // namespace

void Clipboard::setText(const std::string& text) {
    auto& clipboard = state();
    if (clipboard.set) {
        clipboard.set(text);
    } else {
        clipboard.own = text;
    }
}

std::string Clipboard::text() {
    auto& clipboard = state();
    return clipboard.get ? clipboard.get() : clipboard.own;
}

// Passing empty functions returns both directions to the own string; text written there before an
// install is still kept.
void Clipboard::install(std::function<void(const std::string&)> set, std::function<std::string()> get) {
    auto& clipboard = state();
    clipboard.set = std::move(set);
    clipboard.get = std::move(get);
}

}  // namespace ui
