/*
 * Records, without painting, the screen bounds and a content key for each piece a drawing would
 * paint, so that two records can be compared to find what changed. Transforms, clips, groups and
 * shadows fold into the current state and its stack of effects. note maps a piece's rect through
 * them into clipped, shadow-grown screen bounds. takePieces hands the list back sorted by id, and
 * differences walks two sorted lists in step to collect the damaged areas.
 */
#include "snapshot.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "fingerprint.hpp"

namespace ui::detail {

namespace {

// Antialiasing touches the pixels an edge crosses, and a fraction of a pixel beyond.
constexpr double edgeMargin = 1;

// Atomic, so concurrent calls each get a distinct serial. The first serial handed out is 1.
std::atomic<std::uint64_t> nextSerial{1};

}  // namespace

std::uint64_t newDrawingSerial() { return nextSerial++; }

void Snapshot::concatenate(const AffineTransform& transform) {
    // The new transform goes before the current one, so pieces noted later pass through it first
    // and then through the enclosing ones.
    state_.transform = transform.concatenating(state_.transform);
}

void Snapshot::clip(const Rect& rect, std::uint64_t shapeKey) {
    Effect effect;
    effect.clip = state_.transform.apply(rect);
    pushEffect(effect);
    // Each kind of change hashes its own tag (1 here, 2 for groups, 3 for shadows). A clip and a
    // group with equal keys therefore still give different state keys.
    state_.key = Fingerprint(state_.key).add(std::uint64_t{1}).add(state_.transform).add(rect).add(shapeKey).value();
}

void Snapshot::pushEffect(const Effect& effect) {
    // Trims the stack to the effects the state counts before pushing, so the new effect sits
    // directly after the ones that apply.
    effects_.resize(state_.effectCount);
    effects_.push_back(effect);
    state_.effectCount = effects_.size();
}

void Snapshot::group(std::uint64_t key) {
    state_.key = Fingerprint(state_.key).add(std::uint64_t{2}).add(key).value();
}

void Snapshot::shadow(Point offset, double reach, std::uint64_t key) {
    Effect effect;
    effect.isShadow = true;
    const auto moved = state_.transform.apply(graphics::Size{offset.x, offset.y});
    effect.offset = {moved.width, moved.height};
    const auto spread = state_.transform.apply(graphics::Size{reach, reach});
    // A transform may scale the two axes differently, and the larger result is kept so the reach
    // covers both. For example, a scale of (2, 3) turns a reach of 4 into 12.
    effect.reach = std::max(std::abs(spread.width), std::abs(spread.height));
    pushEffect(effect);
    state_.key =
        Fingerprint(state_.key).add(std::uint64_t{3}).add(state_.transform).add(offset).add(reach).add(key).value();
}

void Snapshot::note(std::uint64_t serial, int slot, const Rect& rect, std::uint64_t key) {
    // Moves the rect into screen points and grows it by the margin on each side. With the identity
    // transform, (0, 0, 10, 10) becomes (-1, -1, 12, 12).
    Rect bounds = state_.transform.apply(rect).insetBy(-edgeMargin, -edgeMargin);
    // The innermost effect first: a clip inside a shadow cuts what casts it.
    for (auto effect = effects_.rbegin() + static_cast<std::ptrdiff_t>(effects_.size() - state_.effectCount);
         effect != effects_.rend(); ++effect) {
        if (effect->isShadow) {
            // A shadow adds the piece moved by the offset and grown by the reach, and the piece
            // keeps its own area as well.
            const Rect cast = bounds.offsetBy(effect->offset.x, effect->offset.y).insetBy(-effect->reach, -effect->reach);
            bounds = bounds.unionWith(cast);
        } else {
            bounds = bounds.intersection(effect->clip.insetBy(-edgeMargin, -edgeMargin));
            // A piece clipped away entirely is not recorded and adds nothing to the bounds.
            if (bounds.isEmpty()) return;
        }
    }
    const std::uint64_t pieceKey =
        Fingerprint(state_.key).add(key).add(state_.transform).add(rect).add(slot).value();
    // The id packs serial and slot: serial 5 with slot 2 gives 22. The pieces of one thing
    // therefore sort next to each other, in slot order.
    pieces_.push_back({serial * 4 + static_cast<std::uint64_t>(slot), bounds, pieceKey});
    // The running bounds cover every piece noted since the last takeBounds.
    bounds_ = bounds_ ? bounds_->unionWith(bounds) : bounds;
}

void Snapshot::addBounds(const std::optional<Rect>& bounds) {
    if (!bounds) return;
    bounds_ = bounds_ ? bounds_->unionWith(*bounds) : *bounds;
}

std::vector<DrawnPiece> Snapshot::takePieces() {
    std::vector<DrawnPiece> pieces = std::move(pieces_);
    // A moved-from vector is left in an unspecified state, so it is cleared to start the next
    // drawing empty.
    pieces_.clear();
    // differences relies on both lists being sorted by id.
    std::sort(pieces.begin(), pieces.end(), [](const DrawnPiece& a, const DrawnPiece& b) { return a.id < b.id; });
    return pieces;
}

Damage differences(const std::vector<DrawnPiece>& before, const std::vector<DrawnPiece>& after) {
    Damage damage;
    auto old = before.begin();
    auto now = after.begin();
    while (old != before.end() || now != after.end()) {
        // An id that only the older list still has is a piece that vanished, so its old area is
        // damaged.
        if (now == after.end() || (old != before.end() && old->id < now->id)) {
            damage.add(old++->bounds);
        } else if (old == before.end() || now->id < old->id) {
            // An id only in the newer list is a new piece, so its area is damaged.
            damage.add(now++->bounds);
        } else {
            // The same id in both is damage only if its key or bounds changed, and then both the
            // old and the new areas count. For example, before {4, 8} and after {8, 9} adds 4's
            // bounds, compares the two 8s, and adds 9's bounds.
            if (old->key != now->key || !(old->bounds == now->bounds)) {
                damage.add(old->bounds);
                damage.add(now->bounds);
            }
            ++old;
            ++now;
        }
    }
    return damage;
}

}  // namespace ui::detail
