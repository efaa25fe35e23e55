/*
 * Drives a Screen in tests on a virtual clock. The constructor installs or reuses the shared
 * virtual clock and settles the screen. Each tap, drag, advance and render settles first, by
 * running main-actor tasks and updating the screen until both are quiet. Lookups search the
 * presented layers from last to first before the root.
 */
#include "ui/testing.hpp"

#include <chrono>

#include "concurrency/main_actor.hpp"

namespace ui::testing {

ViewTester::ViewTester(View root, ScreenMetrics metrics) {
    auto* existing = dynamic_cast<concurrency::VirtualClock*>(&concurrency::Clock::shared());
    if (existing) {
        // Shared ownership is not available for a clock installed elsewhere; use it as is.
        clock_ = std::shared_ptr<concurrency::VirtualClock>(existing, [](concurrency::VirtualClock*) {});
    } else {
        clock_ = std::make_shared<concurrency::VirtualClock>();
        concurrency::Clock::setShared(clock_);
        installedClock_ = true;
    }
    screen_ = std::make_unique<Screen>(std::move(root), metrics);
    settle();
}

ViewTester::~ViewTester() {
    // The screen goes first, then the work its teardown queued is drained, and only then is a
    // clock this tester installed removed.
    screen_.reset();
    concurrency::MainActor::shared().runUntilIdle();
    if (installedClock_) concurrency::Clock::setShared(nullptr);
}

void ViewTester::settle() {
    // Runs at most 16 rounds, stopping once no task ran and the screen needs no update. This
    // bounds updates that keep scheduling more work.
    for (int round = 0; round < 16; ++round) {
        const auto ran = concurrency::MainActor::shared().runUntilIdle();
        screen_->update();
        if (ran == 0 && !screen_->needsUpdate()) break;
    }
}

void ViewTester::advance(double seconds) {
    // Settling first lets pending work run at the old time, before the clock moves.
    settle();
    clock_->advance(std::chrono::duration_cast<concurrency::Duration>(std::chrono::duration<double>(seconds)));
    settle();
}

ViewNode ViewTester::findIn(const std::function<ViewNode(const ViewNode&)>& search) const {
    auto layers = screen_->presentedLayers();
    // Presented layers are searched from the end of the list backwards, and the root only when no
    // layer matches.
    for (auto layer = layers.rbegin(); layer != layers.rend(); ++layer) {
        if (auto found = search(*layer)) return found;
    }
    return search(screen_->root());
}

ViewNode ViewTester::findText(const std::string& text) const {
    return findIn([&](const ViewNode& layer) { return layer.findText(text); });
}

ViewNode ViewTester::findImage(const std::string& name) const {
    return findIn([&](const ViewNode& layer) { return layer.findImage(name); });
}

ViewNode ViewTester::findID(const std::string& id) const {
    return findIn([&](const ViewNode& layer) { return layer.findID(id); });
}

ViewNode ViewTester::findKind(const std::string& kind) const {
    return findIn([&](const ViewNode& layer) { return layer.findKind(kind); });
}

void ViewTester::tap(const ViewNode& node) { tap(node.visualCenter()); }

void ViewTester::tap(Point point) {
    settle();
    screen_->pointerDown(point);
    screen_->pointerUp(point);
    settle();
}

void ViewTester::drag(Point from, Point to, int steps) {
    settle();
    screen_->pointerDown(from);
    for (int step = 1; step <= steps; ++step) {
        // t runs from 1/steps to 1, so the last move lands exactly on `to`. With 0 steps, no move
        // is sent.
        const double t = static_cast<double>(step) / steps;
        screen_->pointerMoved({from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t});
    }
    screen_->pointerUp(to);
    settle();
}

graphics::Bitmap ViewTester::render(double scale) {
    settle();
    return screen_->render(scale);
}

void ViewTester::writePNG(const std::filesystem::path& path, double scale) {
    // Creates missing parent directories before writing the file.
    std::filesystem::create_directories(path.parent_path());
    render(scale).writePNG(path);
}

}  // namespace ui::testing
