/*
 * Owns a root tree of views and a stack of presented layers (covers, sheets, alerts) over it, and
 * drives them through updates, drawing and input. Invalidations and presentation changes call
 * scheduleUpdate, which posts at most one update to the main actor. That update settles finished
 * animations, then repeats rebuilding dirty nodes, layout and lifecycle actions until no work is
 * left or a round limit is reached. Drawing either paints everything (draw) or diffs a snapshot of
 * pieces against the last one drawn and repaints only the damaged pixels (drawChanges);
 * finishDrawing records when the next animation frame is due. Pointer, wheel and key input go to
 * the front-most layer not being dismissed, and one Gesture tracks a press until its release,
 * while a shared alive flag lets posted work and closures notice that the screen is gone.
 */
#include "ui/screen.hpp"

#include <algorithm>
#include <cmath>

#include <cairo.h>

#include "concurrency/main_actor.hpp"
#include "fingerprint.hpp"
#include "foundation/logger.hpp"
#include "input.hpp"
#include "modifier.hpp"
#include "node.hpp"
#include "presentation.hpp"

namespace ui {

using detail::AnimatedValue;
using detail::Node;
using detail::NodeHandle;
using detail::Presentation;

namespace {

const foundation::Logger& log() {
    // Never destroyed: other threads may still use it while the process exits.
    static const foundation::Logger& logger = *new foundation::Logger("Platform", "UI");
    return logger;
}

// Recomputations that keep causing each other stop after this many rounds of one update.
constexpr int maximumRounds = 32;
// A pointer that moves less than this is still a tap.
constexpr double tapSlop = 8;
// A sheet dragged down this far (of its height) closes.
constexpr double sheetDismissFraction = 0.25;
// The gap above a sheet, below the top safe area.
constexpr double sheetTopGap = 10;
constexpr double sheetCornerRadius = 10;

// Used when presenting and dismissing layers, unless the current transaction disables animations.
const concurrency::Animation presentationAnimation = concurrency::Animation::easeInOut(0.35);

// Whether `front` is drawn over `back` without being part of it: it lies in a later branch of
// their nearest common ancestor (a node draws its own content first, then its children in order).
bool liesOver(const Node& front, const Node& back) {
    // Every ancestor of `back`, starting with `back` itself, so the first element is `back`.
    std::vector<const Node*> backPath;
    for (const Node* node = &back; node; node = node->parent()) backPath.push_back(node);
    const Node* frontChild = nullptr;
    // Walks up from `front` while keeping in frontChild the node just left, so at the common
    // ancestor frontChild is the branch that holds `front`.
    for (const Node* node = &front; node; frontChild = node, node = node->parent()) {
        const auto common = std::find(backPath.begin(), backPath.end(), node);
        if (common == backPath.end()) continue;
        // `front` inside `back`, or `back` inside `front` (drawn over its content).
        if (common == backPath.begin() || !frontChild) return false;
        // The common ancestor's child on back's path: one step before it in backPath, that is,
        // closer to `back`.
        const Node* backChild = *(common - 1);
        // Children are drawn in order, so whichever branch comes first lies under the other. With
        // children [A, B], `back` in A and `front` in B, A is met first and the result is true.
        for (const auto& child : node->children()) {
            if (child.get() == backChild) return true;
            if (child.get() == frontChild) return false;
        }
        return false;
    }
    return false;
}

// Gathers in pre-order, parents before children, each laid-out, active node not being removed
// whose behavior is a DragHandler and whose shown frame holds `point`. When a node is skipped for
// those states, its subtree is skipped too.
void collectDragHandlers(Node& node, Point point, concurrency::TimePoint now, std::vector<Node*>& found) {
    if (node.isRemoving() || !node.isActive() || !node.hasBeenLaidOut()) return;
    if (dynamic_cast<detail::DragHandler*>(&node.behavior())) {
        const Rect shown = node.screenTransform(now, false).apply(node.presentedFrame(now));
        if (shown.contains(point)) found.push_back(&node);
    }
    for (const auto& child : node.children()) collectDragHandlers(*child, point, now, found);
}

// The nodes that follow drags and wheel turns (scroll views, pagers) at `point`, the innermost
// first: those whose shown frame holds the point and that nothing drawn lies over there. What
// is drawn over them (a dim layer, a card) takes the input, as it takes taps.
std::vector<Node*> dragHandlersAt(Node& root, Point point, concurrency::TimePoint now) {
    std::vector<Node*> found;
    collectDragHandlers(root, point, now, found);
    // Reversing the pre-order list puts descendants before their ancestors, so the innermost
    // handler comes first; among siblings, the later one comes first.
    std::reverse(found.begin(), found.end());
    if (const Node* hit = root.hitTest(point, now)) {
        // A handler is dropped only when the hit node lies over it from another branch; handlers
        // that contain the hit node, or lie inside it, are kept because liesOver returns false for
        // both.
        std::erase_if(found, [hit](const Node* handler) { return liesOver(*hit, *handler); });
    }
    return found;
}

// The front-most view in view under `node` that answers Escape: the last one drawn.
Node* frontExitCommandHandler(Node& node) {
    // A disabled, inactive, removing or never laid-out node hides its whole subtree from the
    // search.
    if (node.isRemoving() || !node.isActive() || !node.hasBeenLaidOut() || !node.environment().isEnabled) return nullptr;
    const auto& children = node.children();
    // Children are tried last-first, and each child's subtree before the node itself, so the
    // result is the handler drawn last.
    for (auto child = children.rbegin(); child != children.rend(); ++child) {
        if (Node* found = frontExitCommandHandler(**child)) return found;
    }
    return dynamic_cast<detail::ExitCommandHandler*>(&node.behavior()) ? &node : nullptr;
}

// Null when there is no handle or when its node has gone.
Node* nodeOf(const std::shared_ptr<NodeHandle>& handle) { return handle ? handle->node : nullptr; }

}  // namespace

// One tree of views on the screen: the root, or a presentation over it.
struct Screen::Layer {
    // Keys this layer's notes in snapshots, so its dim and frame pieces are compared with the same
    // layer's earlier pieces.
    std::uint64_t serial = detail::newDrawingSerial();
    Presentation::Kind kind = Presentation::Kind::cover;
    bool isRoot = false;
    // The presenter of this layer; cleared when dismissal starts, so a later presentation by the
    // same owner creates a new layer instead of reviving this one.
    const void* owner = nullptr;
    // Closes the layer after a sheet drag or Escape; replaced on every presentationChanged.
    std::function<void()> dismiss;
    std::unique_ptr<Node> node;
    // 0: hidden, 1: shown.
    AnimatedValue<double> appearance{1.0};
    // Set when the presenter ends the layer; the layer then stays, inactive and not laid out,
    // until its appearance animation finishes and settle() removes it.
    bool dismissing = false;
    // How far the user has dragged a sheet down.
    double dragOffset = 0;

    // Sheets begin sheetTopGap below the top safe inset and reach the bottom; every other layer,
    // the root included, fills the screen. A 400×800 screen with a top inset of 20 gives a sheet
    // frame of (0, 30, 400, 770).
    Rect frame(const ScreenMetrics& metrics) const {
        if (kind == Presentation::Kind::sheet && !isRoot) {
            const double top = metrics.safeAreaInsets.top + sheetTopGap;
            return {0, top, metrics.size.width, metrics.size.height - top};
        }
        return {0, 0, metrics.size.width, metrics.size.height};
    }
    // The screen translation of the layer's content at `now`.
    Point shift(const ScreenMetrics& metrics, concurrency::TimePoint now) const {
        // The root and alerts never move; alerts fade instead, as a group in drawLayers.
        if (isRoot || kind == Presentation::Kind::alert) return {};
        const Rect rect = frame(metrics);
        // Covers and sheets slide up from below as appearance goes from 0 to 1, and follow a drag.
        // With appearance 0.5 on a 770-high sheet and dragOffset 40, the content moves down
        // 0.5×770+40 = 425.
        return {0, (1 - appearance.value(now)) * rect.height() + dragOffset};
    }
};

// The pointer's gesture from press to release.
struct Screen::Gesture {
    // Where the press began; every translation is measured from this point.
    Point start;
    Point last;
    // Handles rather than pointers, so a node removed during the gesture reads as null through
    // nodeOf.
    std::shared_ptr<NodeHandle> tapTarget;
    // Innermost first, as dragHandlersAt returns them.
    std::vector<std::shared_ptr<NodeHandle>> dragCandidates;
    std::shared_ptr<NodeHandle> dragTarget;
    // The layer pressed on; settle() sets it to null when that layer is removed.
    Layer* layer = nullptr;
    bool sheetDrag = false;
    // Set once the pointer passes tapSlop, the moment the gesture's kind is decided.
    bool moved = false;
};

// The root node is built and updated at once, then a first update runs synchronously, so the tree
// is laid out before the constructor returns.
Screen::Screen(View root, ScreenMetrics metrics)
    : metrics_(metrics), rootLayer_(std::make_unique<Layer>()), alive_(std::make_shared<bool>(true)) {
    rootLayer_->isRoot = true;
    std::weak_ptr<bool> alive = alive_;
    // The closure can outlive the screen through the environment; the weak alive flag makes it do
    // nothing then.
    environment_.resignFocus = [this, alive] {
        auto isAlive = alive.lock();
        if (isAlive && *isAlive) resignFocus();
    };
    const View wrapped = detail::rootView(std::move(root));
    rootLayer_->node = std::make_unique<Node>(*this, nullptr, wrapped.element());
    rootLayer_->node->update(wrapped.element());
    update();
}

// Clearing alive first makes posted updates and captured closures do nothing from here on.
Screen::~Screen() {
    *alive_ = false;
    // Views that go may end their own presentations: the layers are out of the list first.
    auto layers = std::move(presented_);
    presented_.clear();
    layers.clear();
    auto root = std::move(rootLayer_);
    root.reset();
    // Clears again any layer presented while the root tree was being destroyed.
    presented_.clear();
}

// The existing root node is updated in place; the rest waits for the next update.
void Screen::setRoot(View root) {
    rootLayer_->node->update(detail::rootView(std::move(root)).element());
    scheduleUpdate();
}

void Screen::setMetrics(const ScreenMetrics& metrics) {
    metrics_ = metrics;
    scheduleUpdate();
}

concurrency::TimePoint Screen::now() const { return concurrency::Clock::shared().now(); }

// ---- Updates

void Screen::markChanged() { needsDisplay_ = true; }

void Screen::scheduleUpdate() {
    markChanged();
    // Requests coalesce: at most one update is posted at a time, and none while one runs, because
    // update() loops until needsUpdate() is false.
    if (updateScheduled_ || updating_) return;
    updateScheduled_ = true;
    std::weak_ptr<bool> alive = alive_;
    // Runs later on the main actor and is skipped when the screen has been or is being destroyed.
    concurrency::MainActor::shared().post([this, alive] {
        auto isAlive = alive.lock();
        if (!isAlive || !*isAlive) return;
        // Cleared first so that requests made after this update can post again.
        updateScheduled_ = false;
        update();
    });
}

void Screen::nodeInvalidated(Node& node) {
    // A handle is kept, not the node, so a node destroyed before the update is filtered out.
    dirty_.push_back(node.handle());
    scheduleUpdate();
}

bool Screen::needsUpdate() const {
    // Dirty handles whose node is gone count as no work.
    return std::any_of(dirty_.begin(), dirty_.end(), [](const auto& handle) { return handle->node != nullptr; }) ||
           !appearQueue_.empty() || !actionQueue_.empty() || needsLayout_;
}

void Screen::update() {
    // A re-entrant call returns at once; the running loop picks up whatever it queued.
    if (updating_) return;
    updating_ = true;
    // An update with nothing to do changes nothing on the screen.
    const bool hasWork = needsUpdate();
    // Finished animations are settled and fully dismissed layers removed before any rebuilding.
    settle();
    // Each round rebuilds, lays out and runs lifecycle actions, which may dirty more nodes; the
    // loop ends when nothing remains, or after maximumRounds with an error logged.
    for (int round = 0; round < maximumRounds; ++round) {
        ++pass_;
        passTransaction_ = {};
        needsLayout_ = false;
        rebuildDirtyNodes();
        refreshLayers();
        layout();
        // Activity is set every round, so a dismissing layer turns inactive and gets no appear
        // events.
        rootLayer_->node->setActive(true);
        for (auto& layer : presented_) layer->node->setActive(!layer->dismissing);
        runLifecycleActions();
        if (!needsUpdate()) break;
        if (round + 1 == maximumRounds) log().error("Views keep changing each other; the screen stops updating them");
    }
    ++updateCount_;
    // The screen is marked changed only if there was work on entry.
    if (hasWork) markChanged();
    updating_ = false;
}

void Screen::rebuildDirtyNodes() {
    // The list is moved out so that nodes invalidated during these rebuilds land in a fresh list
    // for the next round.
    std::vector<std::shared_ptr<NodeHandle>> dirty = std::move(dirty_);
    dirty_.clear();
    std::erase_if(dirty, [](const auto& handle) { return !handle->node || !handle->node->isDirty(); });
    // Shallowest first, so a parent's rebuild can recompute a child, which is then skipped as no
    // longer dirty; stable_sort keeps the order of marking within one depth.
    std::stable_sort(dirty.begin(), dirty.end(),
                     [](const auto& a, const auto& b) { return a->node->depth() < b->node->depth(); });
    // The pass transaction is the first pending transaction, in depth order, that carries an
    // animation. Dirty nodes at depth 2 without animation and depth 5 with one give the depth-5
    // node's transaction.
    for (const auto& handle : dirty) {
        if (passTransaction_.animation) break;
        if (handle->node->pendingTransaction().animation) passTransaction_ = handle->node->pendingTransaction();
    }
    // When no dirty node animates, the shallowest node's transaction is used.
    if (!passTransaction_.animation && !dirty.empty()) passTransaction_ = dirty.front()->node->pendingTransaction();
    for (const auto& handle : dirty) {
        Node* node = handle->node;
        if (!node || !node->isDirty()) continue;  // gone, or recomputed with an ancestor
        const auto transaction = node->pendingTransaction();
        node->clearDirty();
        // Each rebuild runs inside its own node's pending transaction and origin, read before
        // clearDirty.
        concurrency::withTransaction(transaction, [&] {
            detail::withOrigin(node->origin(), [&] { node->rebuild(); });
        });
    }
}

void Screen::presentationChanged(const void* owner, std::unique_ptr<Presentation> presentation) {
    // Only live layers match, so presenting again while an earlier layer of this owner is being
    // dismissed starts a new layer above it.
    auto found = std::find_if(presented_.begin(), presented_.end(),
                              [owner](const auto& layer) { return layer->owner == owner && !layer->dismissing; });
    Layer* layer = found != presented_.end() ? found->get() : nullptr;
    if (!layer) {
        auto created = std::make_unique<Layer>();
        created->kind = presentation->kind;
        created->owner = owner;
        // A new layer starts hidden and animates to shown, or jumps there when the transaction
        // disables animations.
        created->appearance.jump(0);
        const auto& transaction = concurrency::currentTransaction();
        created->appearance.set(1.0, transaction.disablesAnimations ? std::nullopt : std::optional(presentationAnimation),
                                now());
        // Created with an empty root view; the real content arrives through the update below.
        created->node = std::make_unique<Node>(*this, nullptr, detail::rootView(View()).element());
        presented_.push_back(std::move(created));
        layer = presented_.back().get();
    }
    layer->dismiss = presentation->dismiss;
    auto environment = presentation->environment;
    // Views inside the presentation close it through their environment's dismiss.
    environment.dismiss = presentation->dismiss;
    layer->node->setRootEnvironment(std::move(environment));
    layer->node->update(detail::rootView(presentation->content).element());
    scheduleUpdate();
}

// Every live layer of this owner starts dismissing: it turns inactive and animates its appearance
// to 0, staying drawn until settle() sees the animation over.
void Screen::presentationEnded(const void* owner) {
    for (auto& layer : presented_) {
        if (layer->owner != owner || layer->dismissing) continue;
        layer->dismissing = true;
        layer->owner = nullptr;
        const auto& transaction = concurrency::currentTransaction();
        layer->appearance.set(0.0, transaction.disablesAnimations ? std::nullopt : std::optional(presentationAnimation),
                              now());
        layer->node->setActive(false);
    }
    scheduleUpdate();
}

void Screen::presentAlert(std::string title, std::string message, std::vector<AlertButton> buttons) {
    // The alert is its own owner: a token that lives as long as the layer.
    auto token = std::make_shared<int>(0);
    const void* owner = token.get();
    std::weak_ptr<bool> alive = alive_;
    // close captures the token, so the address used as owner stays allocated and unique while the
    // alert's closures exist; it ends the presentation only while the screen is alive.
    auto close = [this, alive, owner, token] {
        auto isAlive = alive.lock();
        if (isAlive && *isAlive) presentationEnded(owner);
    };
    auto presentation = std::make_unique<Presentation>();
    presentation->kind = Presentation::Kind::alert;
    presentation->content = detail::alertView(title, message, buttons, close);
    presentation->dismiss = close;
    presentation->environment = environment_;
    // Presented inside withAnimation, whose transaction presentationChanged reads for the
    // appearance animation.
    concurrency::withAnimation([&] { presentationChanged(owner, std::move(presentation)); });
}

void Screen::refreshLayers() {
    // Layers whose content changed were updated when their presenter asked; nothing to do but
    // keep the order: dismissed layers stay until their animation is over (settle()).
}

// Each layer's content fits the safe rect, its frame minus the safe insets, with the full frame as
// outer; sheets drop the top inset because their frame already begins below it.
void Screen::layout() {
    const Rect screenRect(0, 0, metrics_.size.width, metrics_.size.height);
    auto lay = [&](Layer& layer) {
        const Rect outer = layer.frame(metrics_);
        EdgeInsets insets = metrics_.safeAreaInsets;
        if (!layer.isRoot && layer.kind == Presentation::Kind::sheet) insets.top = 0;
        const Rect safe = outer.inset(insets);
        detail::LayoutContext context{safe, outer};
        Node& node = *layer.node;
        // The cache is cleared on every layout, so sizes come from this pass's content.
        node.clearLayoutCache();
        const Size size = node.sizeThatFits(ProposedSize::exactly(safe.size));
        // The fitted size is placed inside the safe rect by Alignment::center.
        node.place(Rect(Alignment::center.place(size, safe), size), context);
        node.placeTransparent();
    };
    (void)screenRect;
    lay(*rootLayer_);
    for (auto& layer : presented_) {
        // Dismissing layers keep their last layout while they animate away.
        if (!layer->dismissing) lay(*layer);
    }
}

// Appear events wait for runLifecycleActions, after layout, and fire only if the node still exists
// and is active.
void Screen::enqueueAppear(Node& node) { appearQueue_.push_back(node.handle()); }

// keepAlive is stored beside the action until it runs, keeping what it owns alive that long.
void Screen::enqueueAction(std::function<void()> action, std::shared_ptr<const void> keepAlive) {
    actionQueue_.emplace_back(std::move(action), std::move(keepAlive));
    scheduleUpdate();
}

void Screen::runLifecycleActions() {
    // Appear events and actions can queue more of both; both queues are drained up to
    // maximumRounds times.
    for (int guard = 0; guard < maximumRounds && (!appearQueue_.empty() || !actionQueue_.empty()); ++guard) {
        // Each batch is moved out first, so entries added while it runs go to the next loop, not
        // into the one being walked.
        auto appearing = std::move(appearQueue_);
        appearQueue_.clear();
        for (const auto& handle : appearing) {
            if (handle->node && handle->node->isActive()) handle->node->behavior().didAppear(*handle->node);
        }
        auto actions = std::move(actionQueue_);
        actionQueue_.clear();
        for (auto& [action, keepAlive] : actions) action();
    }
}

// Brings every animation up to now, then removes dismissing layers whose slide or fade has
// finished.
void Screen::settle() {
    const auto time = now();
    rootLayer_->node->settleAnimations(time);
    for (auto& layer : presented_) {
        layer->appearance.settle(time);
        layer->node->settleAnimations(time);
    }
    std::erase_if(presented_, [this, time](const std::unique_ptr<Layer>& layer) {
        const bool gone = layer->dismissing && !layer->appearance.isAnimating(time);
        // The gesture's layer pointer is cleared before its layer is destroyed, so it never points
        // at a freed layer.
        if (gone && gesture_ && gesture_->layer == layer.get()) gesture_->layer = nullptr;
        return gone;
    });
}

// ---- Drawing

bool Screen::isAnimating() const { return isAnimatingAt(now()); }

bool Screen::isAnimatingAt(concurrency::TimePoint time) const {
    if (rootLayer_->node->isAnimating(time)) return true;
    return std::any_of(presented_.begin(), presented_.end(), [time](const auto& layer) {
        return layer->appearance.isAnimating(time) || layer->node->isAnimating(time);
    });
}

// drewUnfinishedAnimation_ asks for one more frame after an animation ends, so its final state
// gets drawn.
bool Screen::needsDisplay() const { return needsDisplay_ || drewUnfinishedAnimation_ || isAnimating(); }

std::optional<concurrency::TimePoint> Screen::nextFrameTime() const {
    // Now when something waits to be drawn; otherwise the time recorded by the last finishDrawing,
    // empty when nothing animates.
    if (hasChangesToDraw()) return now();
    return animationSchedule_;
}

// Before the first drawChanges there are no drawn pieces, so the whole screen is due.
bool Screen::hasChangesToDraw() const { return needsDisplay_ || !requestedAreas_.empty() || !drawnPieces_; }

// The earliest next frame of any tree; a layer whose appearance still animates wants a frame at
// `time` itself.
std::optional<concurrency::TimePoint> Screen::animationScheduleAt(concurrency::TimePoint time) const {
    std::optional<concurrency::TimePoint> next = rootLayer_->node->nextFrame(time);
    for (const auto& layer : presented_) {
        const auto layerNext = layer->appearance.isAnimating(time) ? std::optional(time) : layer->node->nextFrame(time);
        if (layerNext && (!next || *layerNext < *next)) next = layerNext;
    }
    return next;
}

void Screen::setNeedsDisplay() { markChanged(); }

void Screen::setNeedsDisplay(const Rect& area) {
    // Added to the next drawChanges' damage, clipped to the screen there.
    requestedAreas_.push_back(area);
    markChanged();
}

void Screen::setNeedsLayout() {
    needsLayout_ = true;
    scheduleUpdate();
}

void Screen::draw(graphics::Canvas& canvas) {
    const auto time = now();
    // Paints everything, with no damage to skip nodes by.
    drawLayers(canvas, time, nullptr);
    finishDrawing(time);
}

// Paints white, then the root, then each presented layer in order. Alerts draw as a group at
// opacity `shown` without moving. Sheets first dim the whole screen with black at 25% of `shown`;
// covers and sheets are then shifted, clipped to their frame, rounded for sheets, and filled white
// before their content.
void Screen::drawLayers(graphics::Canvas& canvas, concurrency::TimePoint time, const detail::Damage* damage) {
    graphics::CanvasStateSaver saver(canvas);
    canvas.clip(Rect(0, 0, metrics_.size.width, metrics_.size.height));
    canvas.clear(graphics::Color::white());
    detail::DrawContext context{canvas, time, damage};
    rootLayer_->node->draw(context);
    for (auto& layer : presented_) {
        // Clamped so the opacity and dim stay between 0 and 1.
        const double shown = std::clamp(layer->appearance.value(time), 0.0, 1.0);
        graphics::CanvasStateSaver layerSaver(canvas);
        if (layer->kind == Presentation::Kind::alert) {
            canvas.drawGroup(shown, [&](graphics::Canvas& inner) {
                detail::DrawContext innerContext{inner, time, damage};
                layer->node->draw(innerContext);
            });
            continue;
        }
        if (layer->kind == Presentation::Kind::sheet) {
            canvas.fill(graphics::Path::rect(Rect(0, 0, metrics_.size.width, metrics_.size.height)),
                        graphics::Color::black(0.25 * shown));
        }
        const Point shift = layer->shift(metrics_, time);
        canvas.translate(shift.x, shift.y);
        const Rect frame = layer->frame(metrics_);
        const auto background = layer->kind == Presentation::Kind::sheet
                                    ? graphics::Path::roundedRect(frame.insetBy(0, 0), sheetCornerRadius)
                                    : graphics::Path::rect(frame);
        canvas.clip(background);
        canvas.fill(background, graphics::Color::white());
        layer->node->draw(context);
    }
}

// Mirrors drawLayers step by step as snapshot records, so two snapshots differ where drawLayers
// would paint differently: an alert's opacity as a group only while below 1, a sheet's dim as note
// 0 of its serial, and the layer frame as note 1.
void Screen::snapshotLayers(detail::Snapshot& snapshot) {
    using detail::Fingerprint;
    const auto time = snapshot.now();
    const Rect screenRect(0, 0, metrics_.size.width, metrics_.size.height);
    detail::Snapshot::Saver saver(snapshot);
    snapshot.clip(screenRect, 0);
    rootLayer_->node->snapshot(snapshot);
    for (auto& layer : presented_) {
        const double shown = std::clamp(layer->appearance.value(time), 0.0, 1.0);
        detail::Snapshot::Saver layerSaver(snapshot);
        if (layer->kind == Presentation::Kind::alert) {
            if (shown < 1) snapshot.group(Fingerprint().add(shown).value());
            layer->node->snapshot(snapshot);
            continue;
        }
        if (layer->kind == Presentation::Kind::sheet) {
            snapshot.note(layer->serial, 0, screenRect, Fingerprint().add(0.25 * shown).value());
        }
        const Point shift = layer->shift(metrics_, time);
        snapshot.concatenate(AffineTransform::translation(shift.x, shift.y));
        const Rect frame = layer->frame(metrics_);
        const auto kind = static_cast<std::uint64_t>(layer->kind);
        snapshot.clip(frame, kind);
        snapshot.note(layer->serial, 1, frame, kind);
        layer->node->snapshot(snapshot);
    }
}

// Snapshots the layers, diffs the pieces with those last drawn, or takes the whole screen the
// first time, adds requested areas, and repaints only pixels covering that damage. Returns those
// pixel rects, empty when nothing changed.
std::vector<Rect> Screen::drawChanges(graphics::Canvas& canvas) {
    const auto time = now();
    ++snapshotPass_;
    detail::Snapshot snapshot(time);
    snapshotLayers(snapshot);
    auto pieces = snapshot.takePieces();

    const Rect screenRect(0, 0, metrics_.size.width, metrics_.size.height);
    detail::Damage damage;
    if (drawnPieces_) {
        damage = detail::differences(*drawnPieces_, pieces);
    } else {
        damage.add(screenRect);
    }
    for (const Rect& area : requestedAreas_) damage.add(area.intersection(screenRect));
    requestedAreas_.clear();
    drawnPieces_ = std::move(pieces);

    std::vector<Rect> pixels;
    if (!damage.isEmpty()) {
        cairo_surface_t* target = cairo_get_target(canvas.context());
        const bool image = cairo_surface_get_type(target) == CAIRO_SURFACE_TYPE_IMAGE;
        // A target that is not an image surface has no known size, so a very large bound is used.
        constexpr int unbounded = 1 << 20;
        pixels = damage.inPixels(canvas.transform(), image ? cairo_image_surface_get_width(target) : unbounded,
                                 image ? cairo_image_surface_get_height(target) : unbounded);
    }
    if (!pixels.empty()) {
        // Nodes are left out by the pixels drawn, which hold the damage and a little more.
        detail::Damage drawn;
        const auto toPoints = canvas.transform().inverted();
        // If the transform has no inverse, the whole screen counts as drawn.
        for (const Rect& rect : pixels) drawn.add(toPoints ? toPoints->apply(rect) : screenRect);
        graphics::CanvasStateSaver saver(canvas);
        canvas.clipToPixels(pixels);
        drawLayers(canvas, time, &drawn);
    }
    // Runs even when nothing was painted, so the next frame time and settling stay current.
    finishDrawing(time);
    return pixels;
}

void Screen::finishDrawing(concurrency::TimePoint time) {
    needsDisplay_ = false;
    // Worked out at the time drawn: an animation that ends before the next frame still has
    // its finished state to show then.
    animationSchedule_ = animationScheduleAt(time);
    // Records that an animation was still running at this frame, so needsDisplay stays true for
    // one more.
    drewUnfinishedAnimation_ = animationSchedule_.has_value();
    settle();
}

graphics::Bitmap Screen::render(double scale) {
    // Each side is rounded and at least 1 pixel: a 375×812 screen at scale 2 gives a 750×1624
    // bitmap.
    graphics::Bitmap bitmap(std::max(1, static_cast<int>(std::lround(metrics_.size.width * scale))),
                            std::max(1, static_cast<int>(std::lround(metrics_.size.height * scale))));
    graphics::Canvas canvas(bitmap);
    canvas.scale(scale, scale);
    draw(canvas);
    return bitmap;
}

// ---- Input

Screen::Layer* Screen::inputLayer() {
    // The last presented layer not being dismissed, or else the root; input never reaches layers
    // beneath it.
    for (auto layer = presented_.rbegin(); layer != presented_.rend(); ++layer) {
        if (!(*layer)->dismissing) return layer->get();
    }
    return rootLayer_.get();
}

void Screen::pointerDown(Point point) {
    // Updates first so the hit test sees the current tree.
    update();
    gesture_ = std::make_unique<Gesture>();
    gesture_->start = gesture_->last = point;
    Layer* layer = inputLayer();
    gesture_->layer = layer;
    const auto time = now();
    const Point shift = layer->shift(metrics_, time);
    // Moves the point into the layer's content coordinates by undoing its slide and drag offset.
    const Point local = point - shift;
    Node* hit = layer->node->hitTest(local, time);
    // The nearest view that takes the tap, unless a disabled view lies in between.
    for (Node* node = hit; node; node = node->parent()) {
        // A disabled node ends the search, so no view above it takes the tap.
        if (!node->environment().isEnabled) break;
        auto* tap = dynamic_cast<detail::TapHandler*>(&node->behavior());
        if (tap && tap->takesTaps(*node)) {
            gesture_->tapTarget = node->handle();
            tap->setPressed(*node, true);
            markChanged();
            break;
        }
    }
    for (Node* node : dragHandlersAt(*layer->node, local, time)) gesture_->dragCandidates.push_back(node->handle());
    // A focusable view under the pointer takes the focus.
    for (Node* node = hit; node; node = node->parent()) {
        if (auto* focus = dynamic_cast<detail::FocusHandler*>(&node->behavior())) {
            if (!focus->isFocused(*node)) {
                // Focus moves only when the nearest focus handler is not focused yet; every
                // registered view gives up its focus first.
                resignFocus();
                focus->setFocused(*node, true);
            }
            break;
        }
    }
}

void Screen::registerFocusable(Node& node) {
    // Handles whose node has gone are pruned on each registration.
    std::erase_if(focusables_, [](const auto& weak) { return weak.expired() || !weak.lock()->node; });
    focusables_.push_back(node.handle());
}

void Screen::resignFocus() {
    for (const auto& weak : focusables_) {
        auto handle = weak.lock();
        if (!handle || !handle->node) continue;
        // Every registered node's behavior is taken to be a FocusHandler.
        auto& focus = dynamic_cast<detail::FocusHandler&>(handle->node->behavior());
        if (focus.isFocused(*handle->node)) focus.setFocused(*handle->node, false);
    }
}

void Screen::pointerMoved(Point point) {
    if (!gesture_) return;
    Gesture& gesture = *gesture_;
    gesture.last = point;
    const Point translation = point - gesture.start;
    // The gesture's kind is decided once, when the pointer first passes tapSlop. A move of (3, 9)
    // has length about 9.5 > 8; if no candidate takes it, 9 > |3| makes it a sheet drag on a
    // sheet.
    if (!gesture.moved && std::hypot(translation.x, translation.y) > tapSlop) {
        gesture.moved = true;
        // The first candidate, innermost first, that accepts the translation becomes the drag
        // target.
        for (const auto& handle : gesture.dragCandidates) {
            Node* node = nodeOf(handle);
            if (!node) continue;
            auto& drag = dynamic_cast<detail::DragHandler&>(node->behavior());
            if (drag.takesDrag(*node, translation)) {
                gesture.dragTarget = handle;
                break;
            }
        }
        if (!gesture.dragTarget && gesture.layer && !gesture.layer->isRoot &&
            gesture.layer->kind == Presentation::Kind::sheet && translation.y > std::abs(translation.x)) {
            gesture.sheetDrag = true;
        }
        // Moving past the slop cancels the tap in every case.
        if (Node* target = nodeOf(gesture.tapTarget)) {
            dynamic_cast<detail::TapHandler&>(target->behavior()).setPressed(*target, false);
            gesture.tapTarget.reset();
            markChanged();
        }
    }
    if (Node* target = nodeOf(gesture.dragTarget)) {
        dynamic_cast<detail::DragHandler&>(target->behavior()).dragChanged(*target, translation);
        markChanged();
    } else if (gesture.sheetDrag && gesture.layer) {
        // Only downward offsets count, so dragging up past the start leaves the sheet where it
        // rests.
        gesture.layer->dragOffset = std::max(0.0, translation.y);
        markChanged();
    }
}

void Screen::pointerUp(Point point) {
    if (!gesture_) return;
    // The release point is applied as a last move first, so it can still start a drag.
    pointerMoved(point);
    // Moved out first, so input arriving during the callbacks below sees no gesture.
    auto gesture = std::move(gesture_);
    const Point translation = point - gesture->start;
    if (Node* target = nodeOf(gesture->tapTarget)) {
        auto& tap = dynamic_cast<detail::TapHandler&>(target->behavior());
        tap.setPressed(*target, false);
        tap.tapped(*target);
    } else if (Node* dragTarget = nodeOf(gesture->dragTarget)) {
        dynamic_cast<detail::DragHandler&>(dragTarget->behavior()).dragEnded(*dragTarget, translation);
    } else if (gesture->sheetDrag && gesture->layer) {
        Layer* layer = gesture->layer;
        // Closes beyond a quarter of the sheet's height: a 770-high sheet needs more than 192.5
        // points.
        const bool close = layer->dragOffset > layer->frame(metrics_).height() * sheetDismissFraction;
        layer->dragOffset = 0;
        if (close && layer->dismiss) concurrency::withAnimation([&] { layer->dismiss(); });
    }
    markChanged();
    update();
}

// Offers the wheel turn to the drag handlers under the point, innermost first; the first whose
// scrollBy returns true takes it.
void Screen::scrollWheel(Point point, double dx, double dy) {
    update();
    Layer* layer = inputLayer();
    const auto time = now();
    for (Node* node : dragHandlersAt(*layer->node, point - layer->shift(metrics_, time), time)) {
        if (dynamic_cast<detail::DragHandler&>(node->behavior()).scrollBy(*node, dx, dy)) {
            markChanged();
            break;
        }
    }
    update();
}

void Screen::keyDown(Key key) {
    // Only Escape is handled: the front-most exit handler in the input layer gets it; otherwise
    // sheets and alerts, never covers or the root, are dismissed.
    if (key != Key::escape) return;
    update();
    Layer* layer = inputLayer();
    if (Node* node = frontExitCommandHandler(*layer->node)) {
        dynamic_cast<detail::ExitCommandHandler&>(node->behavior()).exitCommand(*node);
    } else if (!layer->isRoot && layer->kind != Presentation::Kind::cover && layer->dismiss) {
        concurrency::withAnimation([&] { layer->dismiss(); });
    }
    update();
}

// ---- Inspection

ViewNode Screen::root() const { return ViewNode(rootLayer_->node.get()); }

// Dismissing layers are left out, matching what input reaches.
std::vector<ViewNode> Screen::presentedLayers() const {
    std::vector<ViewNode> layers;
    for (const auto& layer : presented_) {
        if (!layer->dismissing) layers.emplace_back(layer->node.get());
    }
    return layers;
}

ViewNode Screen::frontLayer() const {
    for (auto layer = presented_.rbegin(); layer != presented_.rend(); ++layer) {
        if (!(*layer)->dismissing) return ViewNode((*layer)->node.get());
    }
    return root();
}

}  // namespace ui
