#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "concurrency/clock.hpp"
#include "damage.hpp"
#include "graphics/geometry.hpp"

namespace ui::detail {

using graphics::Point;

// One thing a drawing of the screen paints: `bounds` holds every pixel it may touch (screen
// points, clipped), `key` everything those pixels depend on. A piece with the same id and key
// in two drawings paints the same pixels in both.
struct DrawnPiece {
    std::uint64_t id = 0;
    Rect bounds;
    std::uint64_t key = 0;
};

// A fresh number for a thing that draws (a node, a presented layer), never given twice.
std::uint64_t newDrawingSerial();

// Notes the pieces a drawing of the screen would paint, without painting: each behaviour
// mirrors its drawing in its snapshot, so that two snapshots tell where two drawings differ.
// What the views around a piece do to it (transforms, clips, groups, shadows) is the snapshot's
// state, saved and restored in pairs like a canvas's.
class Snapshot {
    // A clip or a shadow, in the order the views around a piece apply them (outermost first).
    struct Effect {
        bool isShadow = false;
        Rect clip;            // screen points
        Point offset;         // screen points
        double reach = 0;     // screen points
    };
    struct State {
        AffineTransform transform;
        // How many of the effects apply.
        std::size_t effectCount = 0;
        std::uint64_t key = 0;
    };

public:
    explicit Snapshot(concurrency::TimePoint now) : now_(now) {}

    concurrency::TimePoint now() const { return now_; }

    // Saves the state and restores it when it goes out of scope.
    class Saver {
    public:
        explicit Saver(Snapshot& snapshot) : snapshot_(snapshot), saved_(snapshot.state_) {}
        ~Saver() {
            snapshot_.effects_.resize(saved_.effectCount);
            snapshot_.state_ = saved_;
        }
        Saver(const Saver&) = delete;
        Saver& operator=(const Saver&) = delete;

    private:
        Snapshot& snapshot_;
        State saved_;
    };

    // Like the canvas: further pieces are drawn through `transform` first.
    void concatenate(const AffineTransform& transform);
    const AffineTransform& transform() const { return state_.transform; }
    // Further pieces show only inside `rect` (the current space's), cut to the shape `shapeKey`
    // describes.
    void clip(const Rect& rect, std::uint64_t shapeKey);
    // Further pieces are drawn as a layer that something (an opacity, a mask) is done to: `key`
    // describes it.
    void group(std::uint64_t key);
    // Further pieces cast a shadow moved by `offset` and spread by `reach` (the current space's
    // points); `key` describes it.
    void shadow(Point offset, double reach, std::uint64_t key);

    // A piece painted inside `rect` (the current space's), looking as `key` says; `slot` tells
    // the pieces of one thing apart.
    void note(std::uint64_t serial, int slot, const Rect& rect, std::uint64_t key);

    // The bounds of the pieces noted since the last call (none: empty), for a subtree's bounds.
    std::optional<Rect> takeBounds() { return std::exchange(bounds_, std::nullopt); }
    void addBounds(const std::optional<Rect>& bounds);

    std::vector<DrawnPiece> takePieces();

private:
    void pushEffect(const Effect& effect);

    concurrency::TimePoint now_;
    State state_;
    // The effects around the piece noted next, outermost first: a stack the savers cut back.
    std::vector<Effect> effects_;
    std::optional<Rect> bounds_;
    std::vector<DrawnPiece> pieces_;
};

// Where two drawings differ: the pieces only one has, and those whose key or bounds changed
// (their old and new bounds). Both lists are sorted by id.
Damage differences(const std::vector<DrawnPiece>& before, const std::vector<DrawnPiece>& after);

}  // namespace ui::detail
