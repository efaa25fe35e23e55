#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "concurrency/clock.hpp"
#include "graphics/bitmap.hpp"
#include "ui/screen.hpp"

namespace ui::testing {

// Drives a screen of views without a display, on virtual time: lay it out for a size and
// insets, find nodes by text, image name or id, read their frames, tap them, move the clock,
// render to PNG. Installs a virtual clock as the shared clock while it exists (or uses the one
// already installed). Used on the main thread.
class ViewTester {
public:
    explicit ViewTester(View root, ScreenMetrics metrics = {});
    ~ViewTester();
    ViewTester(const ViewTester&) = delete;
    ViewTester& operator=(const ViewTester&) = delete;

    Screen& screen() { return *screen_; }
    concurrency::VirtualClock& clock() { return *clock_; }

    // Runs the main actor until nothing is left and brings the screen up to date.
    void settle();
    // Moves virtual time forward (running what falls due) and brings the screen up to date.
    void advance(double seconds);

    ViewNode root() const { return screen_->root(); }
    // The first node with the text, image, id or kind, searched in the front layer first, then
    // in the layers behind it; an empty node when there is none.
    ViewNode findText(const std::string& text) const;
    ViewNode findImage(const std::string& name) const;
    ViewNode findID(const std::string& id) const;
    ViewNode findKind(const std::string& kind) const;

    // Presses and releases at the node's visual centre (or a point), then settles.
    void tap(const ViewNode& node);
    void tap(Point point);
    // Presses at `from`, moves in steps to `to`, releases, then settles.
    void drag(Point from, Point to, int steps = 8);

    graphics::Bitmap render(double scale = 1);
    void writePNG(const std::filesystem::path& path, double scale = 1);

private:
    ViewNode findIn(const std::function<ViewNode(const ViewNode&)>& search) const;

    std::shared_ptr<concurrency::VirtualClock> clock_;
    bool installedClock_ = false;
    std::unique_ptr<Screen> screen_;
};

}  // namespace ui::testing
