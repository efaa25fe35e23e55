#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "concurrency/clock.hpp"
#include "graphics/bitmap.hpp"
#include "graphics/canvas.hpp"
#include "ui/alert.hpp"
#include "ui/environment.hpp"
#include "ui/view.hpp"
#include "ui/view_node.hpp"

namespace ui {

namespace detail {
class Damage;
class Node;
class Snapshot;
struct DrawnPiece;
struct NodeHandle;
struct Presentation;
}  // namespace detail

// The size of a phone screen in points and the insets of its unsafe areas (the status bar at
// the top, the home indicator at the bottom).
struct ScreenMetrics {
    Size size{393, 852};
    EdgeInsets safeAreaInsets{59, 0, 34, 0};
};

enum class Key { escape, tab, enter, other };

// A screen of views: it installs a root view, keeps it up to date with its state and models,
// lays it out for its metrics, draws it with the graphics layer and routes pointer input to it.
// Presentations (sheets, covers, alerts, prompts) lie over the root. Used on the main actor;
// changes schedule one update on it. Time is the shared clock's (tests use a virtual one).
class Screen {
public:
    explicit Screen(View root, ScreenMetrics metrics = {});
    ~Screen();
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    void setRoot(View root);
    const ScreenMetrics& metrics() const { return metrics_; }
    void setMetrics(const ScreenMetrics& metrics);
    // The environment every view starts from (open URL, request review and the text defaults).
    Environment& environment() { return environment_; }

    // Recomputes the views whose state or models changed, lays the screen out and runs the
    // lifecycle actions that follow (appear, disappear, change); repeats until nothing is left.
    // Runs by itself on the main actor after a change; call it to be up to date at once.
    void update();
    bool needsUpdate() const;
    // Whether the screen should be drawn again: something changed since the last draw,
    // something animates, or the last draw caught an animation before its end (the finished
    // state is then still to be drawn).
    bool needsDisplay() const;
    bool isAnimating() const;
    // When the frame loop should next call drawChanges(): now (or earlier) when something
    // changed, the time the next frame of an animation is due (each animation at its own
    // rate), or none while nothing changes. Cheap while the screen is at rest.
    std::optional<concurrency::TimePoint> nextFrameTime() const;
    // Whether something changed since drawChanges() last drew (rather than an animation
    // moving on): the frame loop draws it without waiting for the animations' pace.
    bool hasChangesToDraw() const;
    // Asks for a new drawing: something about how the screen looks changed (a scroll, a
    // picture); the next drawing finds what.
    void setNeedsDisplay();
    // Asks for a new drawing of an area (screen points) whatever seems to have changed there
    // (the window was uncovered, a picture changed inside the same bitmap).
    void setNeedsDisplay(const Rect& area);
    // Asks for a new layout without recomputing any view (a scroll view moved).
    void setNeedsLayout();

    // Draws the screen as it is now onto a canvas whose units are points.
    void draw(graphics::Canvas& canvas);
    graphics::Bitmap render(double scale = 1);
    // Brings a picture that holds the screen as drawChanges() last drew it up to date: draws
    // again only where something looks different now (and the areas asked for), on a canvas
    // whose units are points and whose transform only scales and moves. Answers the rectangles
    // of the surface's pixels it drew (whole pixels); none when nothing changed. The first
    // call draws everything.
    std::vector<Rect> drawChanges(graphics::Canvas& canvas);

    // ---- Input, in points

    void pointerDown(Point point);
    void pointerMoved(Point point);
    void pointerUp(Point point);
    void scrollWheel(Point point, double dx, double dy);
    void keyDown(Key key);

    // ---- Presentations

    // A system-style alert that does not belong to a view (the permission prompt); a button
    // closes it.
    void presentAlert(std::string title, std::string message, std::vector<AlertButton> buttons);

    // Ends the keyboard focus: the focused view's binding becomes false.
    void resignFocus();

    // ---- Inspection

    ViewNode root() const;
    // The presented layers over the root, back to front.
    std::vector<ViewNode> presentedLayers() const;
    // The layer that takes input: the front-most presentation, or the root.
    ViewNode frontLayer() const;

    // The number of update passes so far (each recomputes what changed and lays out).
    std::uint64_t updateCount() const { return updateCount_; }

    // ---- For the framework's nodes

    void scheduleUpdate();
    void nodeInvalidated(detail::Node& node);
    concurrency::TimePoint now() const;
    std::uint64_t currentPass() const { return pass_; }
    // The number of drawChanges() calls so far: the snapshot the nodes' drawn bounds belong to.
    std::uint64_t snapshotPass() const { return snapshotPass_; }
    // The transaction of the changes the current update pass makes (the first animated one).
    const concurrency::Transaction& passTransaction() const { return passTransaction_; }
    void enqueueAppear(detail::Node& node);
    void enqueueAction(std::function<void()> action, std::shared_ptr<const void> keepAlive = nullptr);
    void presentationChanged(const void* owner, std::unique_ptr<detail::Presentation> presentation);
    void presentationEnded(const void* owner);
    void registerFocusable(detail::Node& node);

private:
    struct Layer;
    struct Gesture;

    void rebuildDirtyNodes();
    void refreshLayers();
    void layout();
    void runLifecycleActions();
    Layer* inputLayer();
    std::vector<Layer*> visibleLayers() const;
    bool isAnimatingAt(concurrency::TimePoint time) const;
    std::optional<concurrency::TimePoint> animationScheduleAt(concurrency::TimePoint time) const;
    void settle();
    void markChanged();
    // What draw() paints, with the nodes outside `damage` left out when there is one.
    void drawLayers(graphics::Canvas& canvas, concurrency::TimePoint time, const detail::Damage* damage);
    // Mirrors drawLayers() in a snapshot.
    void snapshotLayers(detail::Snapshot& snapshot);
    void finishDrawing(concurrency::TimePoint time);

    ScreenMetrics metrics_;
    Environment environment_;
    std::unique_ptr<Layer> rootLayer_;
    std::vector<std::unique_ptr<Layer>> presented_;
    std::unique_ptr<Gesture> gesture_;
    std::vector<std::shared_ptr<detail::NodeHandle>> dirty_;
    std::vector<std::weak_ptr<detail::NodeHandle>> focusables_;
    std::vector<std::shared_ptr<detail::NodeHandle>> appearQueue_;
    std::vector<std::pair<std::function<void()>, std::shared_ptr<const void>>> actionQueue_;
    std::shared_ptr<bool> alive_;
    bool updateScheduled_ = false;
    bool updating_ = false;
    bool needsDisplay_ = true;
    bool drewUnfinishedAnimation_ = false;
    // What drawChanges() painted last, sorted by id; none before its first drawing.
    std::optional<std::vector<detail::DrawnPiece>> drawnPieces_;
    // Areas asked to be drawn again (screen points).
    std::vector<Rect> requestedAreas_;
    std::uint64_t snapshotPass_ = 0;
    // When the animations next need a frame, worked out at the last drawing.
    std::optional<concurrency::TimePoint> animationSchedule_;
    bool needsLayout_ = false;
    std::uint64_t pass_ = 0;
    concurrency::Transaction passTransaction_;
    std::uint64_t updateCount_ = 0;
};

}  // namespace ui
