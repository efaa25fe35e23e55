#pragma once

#include <functional>
#include <string>

namespace ui {

// The text clipboard: the window's (the desktop's) while a window installs it, else one kept
// by the process. Main thread only.
class Clipboard {
public:
    static void setText(const std::string& text);
    static std::string text();

    // The window's clipboard; nullptr functions return to the process's own.
    static void install(std::function<void(const std::string&)> set, std::function<std::string()> get);
};

}  // namespace ui
