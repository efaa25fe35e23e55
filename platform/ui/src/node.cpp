/*
 * Keeps the tree of nodes behind views: each Node holds an immutable Element, the Behavior made
 * from it, and layout, animation and lifecycle state. update swaps in a new element, recomputes
 * the environment and lets the behaviour reconcile children, matching views to existing nodes by
 * explicit id or position, updating matches, creating the rest and keeping removed ones in place
 * while they animate out. Layout goes through sizeThatFits, cached per proposal, then place, which
 * animates frame changes. Drawing, snapshots and hit testing apply running transitions, and
 * settleAnimations drops finished leavers. Thread-local state carries the current evaluation's
 * environment and observed models and the component origin around body evaluation.
 */
#include "node.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <variant>

#include "concurrency/main_actor.hpp"
#include "fingerprint.hpp"
#include "modifier.hpp"
#include "transition_effects.hpp"
#include "ui/detail/component.hpp"
#include "ui/screen.hpp"

namespace ui::detail {

namespace {

// Positions count within this distance as the same (layout arithmetic rounding).
constexpr double edgeTolerance = 0.5;

// The component instance that nodes updated now record as their origin; update sets it to the
// node's own origin while the behaviour runs.
thread_local std::shared_ptr<const ComponentInstance> currentOrigin;

}  // namespace

// ---- Element and Behavior defaults

Element::~Element() = default;

// A node is reused for a new element only when both are of the same dynamic type; otherwise
// reconcileChildren makes a new node and the old one leaves.
bool Element::canUpdate(const Element& next) const { return typeid(*this) == typeid(next); }

Behavior::~Behavior() = default;

// By default a node is as large as its largest layout child on each axis.
Size Behavior::sizeThatFits(Node& node, ProposedSize proposal) { return node.overlaidSize(proposal); }

void Behavior::placeChildren(Node& node, const LayoutContext& context) {
    const Rect& frame = node.frame();
    for (Node* child : node.layoutChildren()) {
        const Size size = child->sizeThatFits(ProposedSize::exactly(frame.size));
        child->place(Rect(Alignment::center.place(size, frame), size), context);
    }
}

// Own content first, then children in order, so later children cover earlier ones.
void Behavior::draw(Node& node, DrawContext& context) {
    drawContent(node, context);
    for (const auto& child : node.children()) child->draw(context);
}

void Behavior::drawContent(Node&, DrawContext&) {}

void Behavior::snapshot(Node& node, Snapshot& snapshot) {
    if (auto content = drawnContent(node, snapshot.now())) snapshot.note(node.serial(), 0, content->rect, content->key);
    for (const auto& child : node.children()) child->snapshot(snapshot);
}

// Children are tried from last to first, matching drawing order, before the node's own content.
Node* Behavior::hitTest(Node& node, Point point, concurrency::TimePoint now) {
    const auto& children = node.children();
    for (auto child = children.rbegin(); child != children.rend(); ++child) {
        if (Node* hit = (*child)->hitTest(point, now)) return hit;
    }
    return hitsContent(node, point, now) ? &node : nullptr;
}

bool Behavior::hitsContent(const Node&, Point, concurrency::TimePoint) const { return false; }

bool Behavior::showsChild(const Node&, const Node&) const { return true; }

// ---- Node

Node::Node(Screen& screen, Node* parent, std::shared_ptr<const Element> element)
    : screen_(screen),
      parent_(parent),
      depth_(parent ? parent->depth_ + 1 : 0),
      element_(std::move(element)),
      behavior_(element_->makeBehavior()),
      handle_(std::make_shared<NodeHandle>(NodeHandle{this})),
      serial_(newDrawingSerial()) {}

Node::~Node() {
    // Outstanding model callbacks hold only a weak handle; nulling the node here makes any that
    // still run do nothing.
    handle_->node = nullptr;
    for (auto& [offset, box] : storage_) box->owner = nullptr;
    models_.clear();
    children_.clear();
}

void Node::update(std::shared_ptr<const Element> next) {
    element_ = std::move(next);
    // A node keeps its previous origin when no origin is current.
    if (currentOrigin) origin_ = currentOrigin;
    dirty_ = false;
    updateTransaction_ = concurrency::currentTransaction();
    // The pass and transaction recorded here let place animate with the transaction of this update
    // when it happened in the same pass.
    updatePass_ = screen_.currentPass();
    // Children take the environment their parent hands down; a root uses its own override or else
    // the screen's.
    environment_ = parent_ ? parent_->childEnvironment() : rootEnvironment_.value_or(screen_.environment());
    // The content a node describes was made by the same view as the node, unless the
    // behaviour (a component) says otherwise.
    auto previousOrigin = currentOrigin;
    currentOrigin = origin_;
    behavior_->update(*this);
    currentOrigin = std::move(previousOrigin);
}

void Node::invalidate(const concurrency::Transaction& transaction) {
    // The first transaction of a dirty period is kept unless a later one animates and the kept one
    // does not. Example: invalidated without animation, then with one, leaves the animated one
    // pending; the reverse order keeps the animated one too.
    if (!dirty_ || (transaction.animation && !pendingTransaction_.animation)) pendingTransaction_ = transaction;
    dirty_ = true;
    screen_.nodeInvalidated(*this);
}

Environment Node::childEnvironment() const {
    Environment environment = environment_;
    behavior_->modifyEnvironment(environment);
    return environment;
}

std::optional<concurrency::Animation> currentAnimation() {
    const auto& transaction = concurrency::currentTransaction();
    if (transaction.disablesAnimations) return std::nullopt;
    return transaction.animation;
}

// Only an IdElement directly on this node counts; an id hidden beneath other modifiers does not
// give the child a key.
const ViewID* explicitID(const Element& element) {
    if (auto* id = dynamic_cast<const IdElement*>(&element)) return &id->id;
    return nullptr;
}

namespace {

// How a child is matched: its explicit id, or its position among the children without one.
using ChildKey = std::variant<std::string, std::size_t>;

struct ChildKeyHash {
    std::size_t operator()(const ChildKey& key) const {
        if (auto* text = std::get_if<std::string>(&key)) return std::hash<std::string>()(*text);
        return std::hash<std::size_t>()(std::get<std::size_t>(key)) ^ 0x9e3779b97f4a7c15ull;
    }
};

}  // namespace

// Example: children A (id a), B, C with keys "a", 0, 1 and new views B', A' (id a). B' takes key 0
// and matches B at index 1; A' matches index 0, lower than 1, so childOrder_ grows. C, unmatched,
// leaves and is reinserted at index 2: [B', A', C].
void Node::reconcileChildren(const std::vector<View>& views) {
    std::vector<std::unique_ptr<Node>> previous = std::move(children_);
    children_.clear();

    // Present children by key; children already leaving stay where they are.
    std::unordered_map<ChildKey, std::size_t, ChildKeyHash> byKey;
    std::size_t position = 0;
    for (std::size_t index = 0; index < previous.size(); ++index) {
        // Children already leaving get no key, so a view coming back with the same id gets a new
        // node while the old one finishes leaving.
        if (previous[index]->removing_) continue;
        const ViewID* id = explicitID(*previous[index]->element_);
        ChildKey key = id ? ChildKey(id->text()) : ChildKey(position++);
        byKey.emplace(std::move(key), index);
    }

    std::vector<bool> taken(previous.size(), false);
    std::vector<std::unique_ptr<Node>> next;
    next.reserve(views.size());
    position = 0;
    std::optional<std::size_t> lastTaken;
    for (const View& view : views) {
        const ViewID* id = explicitID(*view.element());
        ChildKey key = id ? ChildKey(id->text()) : ChildKey(position++);
        auto found = byKey.find(key);
        // A match is used once, and only when the element types agree.
        if (found != byKey.end() && !taken[found->second] &&
            previous[found->second]->element_->canUpdate(*view.element())) {
            taken[found->second] = true;
            // Counts reorderings; snapshot uses it to group this node's content, so a reorder
            // gives a different snapshot.
            if (lastTaken && found->second < *lastTaken) ++childOrder_;
            lastTaken = found->second;
            auto child = std::move(previous[found->second]);
            child->update(view.element());
            next.push_back(std::move(child));
        } else {
            next.push_back(makeChild(view));
        }
    }

    // What is no longer there leaves; leaving children keep their place among the others.
    std::vector<std::pair<std::size_t, std::unique_ptr<Node>>> leaving;
    for (std::size_t index = 0; index < previous.size(); ++index) {
        // Null slots are the children moved into next above.
        if (!previous[index] || taken[index]) continue;
        std::unique_ptr<Node> child = std::move(previous[index]);
        if (!child->removing_) {
            std::vector<std::unique_ptr<Node>> kept;
            beginRemoval(std::move(child), kept);
            // A child that does not animate out is not kept and is destroyed here.
            if (kept.empty()) continue;
            child = std::move(kept.front());
        }
        leaving.emplace_back(index, std::move(child));
    }
    children_ = std::move(next);
    for (auto& [index, child] : leaving) {
        // Leavers go back at their old index, clamped to the end, taken in rising index order.
        const auto at = children_.begin() + static_cast<std::ptrdiff_t>(std::min(index, children_.size()));
        children_.insert(at, std::move(child));
    }
}

std::unique_ptr<Node> Node::makeChild(const View& view) {
    auto child = std::make_unique<Node>(screen_, this, view.element());
    child->update(view.element());
    // A view inserted into a screen already shown enters with its transition when the change
    // animates.
    if (laidOut_) {
        if (auto animation = animationOf(concurrency::currentTransaction())) {
            child->transitionRun_ = TransitionRun{child->findTransition().value_or(Transition::opacity()), false,
                                                  AnimationClock{*animation, screen_.now()}};
        }
    }
    return child;
}

void Node::beginRemoval(std::unique_ptr<Node> child, std::vector<std::unique_ptr<Node>>& keep) {
    // Deactivates the whole subtree whether or not it animates out.
    child->setActive(false);
    if (!child->laidOut_) return;
    auto animation = animationOf(concurrency::currentTransaction());
    if (!animation) return;
    const auto now = screen_.now();
    // A view leaving while still entering leaves from where it is.
    child->frame_.jump(child->frame_.value(now));
    child->removing_ = true;
    child->transitionRun_ =
        TransitionRun{child->findTransition().value_or(Transition::opacity()), true, AnimationClock{*animation, now}};
    keep.push_back(std::move(child));
}

// Example: view.transition(t).id(x) puts the id node above the transition node; the id node is a
// modifier with one child, so t is found there. A node with two present children, or a plain view,
// ends the search with none.
std::optional<Transition> Node::findTransition() const {
    // The transition given on the view itself or around it within the same view (modifiers
    // and the body of a component).
    const Node* node = this;
    while (node) {
        if (auto* transition = dynamic_cast<const TransitionElement*>(node->element_.get())) {
            return transition->transition;
        }
        if (!node->behavior_->isModifier() && !node->behavior_->isTransparent()) return std::nullopt;
        const Node* next = nullptr;
        for (const auto& child : node->children_) {
            if (child->removing_) continue;
            if (next) return std::nullopt;  // more than one child: no single view
            next = child.get();
        }
        node = next;
    }
    return std::nullopt;
}

std::optional<concurrency::Animation> Node::animationOf(const concurrency::Transaction& transaction) const {
    if (transaction.disablesAnimations) return std::nullopt;
    return transaction.animation;
}

void Node::observeModels(std::vector<std::shared_ptr<const concurrency::ObservableObject>> models) {
    // Duplicates are removed by pointer after sorting.
    std::sort(models.begin(), models.end());
    models.erase(std::unique(models.begin(), models.end()), models.end());
    std::vector<std::pair<std::shared_ptr<const concurrency::ObservableObject>, concurrency::Cancellable>> next;
    for (auto& model : models) {
        // A model already observed keeps its subscription; models no longer read are dropped along
        // with theirs.
        auto existing = std::find_if(models_.begin(), models_.end(), [&](const auto& entry) { return entry.first == model; });
        if (existing != models_.end()) {
            next.push_back(std::move(*existing));
            continue;
        }
        std::weak_ptr<NodeHandle> weak = handle_;
        auto subscription = model->objectWillChange().sink([weak](const std::monostate&) {
            auto changed = [weak](const concurrency::Transaction& transaction) {
                auto handle = weak.lock();
                if (handle && handle->node) handle->node->invalidate(transaction);
            };
            auto& mainActor = concurrency::MainActor::shared();
            // Off the main thread the invalidation is posted to it together with the transaction
            // current where the change happened.
            if (mainActor.isCurrentThread()) {
                changed(concurrency::currentTransaction());
            } else {
                mainActor.post([changed, transaction = concurrency::currentTransaction()] { changed(transaction); });
            }
        });
        next.emplace_back(std::move(model), std::move(subscription));
    }
    models_ = std::move(next);
}

// ---- Layout

std::vector<Node*> Node::layoutChildren() const {
    // Flattens transparent children into their own layout children and skips leaving and empty
    // ones.
    std::vector<Node*> result;
    for (const auto& child : children_) {
        if (child->removing_) continue;
        if (child->isTransparent()) {
            auto inner = child->layoutChildren();
            result.insert(result.end(), inner.begin(), inner.end());
        } else if (!child->isEmpty()) {
            result.push_back(child.get());
        }
    }
    return result;
}

bool Node::isTransparent() const { return behavior_->isTransparent(); }

bool Node::isEmpty() const {
    if (behavior_->isEmptyLeaf()) return true;
    // A transparent node holding nothing to lay out counts as empty, so an empty group takes no
    // place.
    if (behavior_->isTransparent()) return layoutChildren().empty();
    return false;
}

Size Node::sizeThatFits(ProposedSize proposal) {
    // The cache is a linear list per proposal and lasts until clearLayoutCache.
    for (const auto& [cached, size] : sizeCache_) {
        if (cached == proposal) return size;
    }
    Size size = behavior_->sizeThatFits(*this, proposal);
    // A non-finite size becomes 0 unless that axis was proposed as infinite, and negatives become
    // 0; a width of infinity under a proposed width of 300 is 0.
    if (!std::isfinite(size.width) && !(proposal.width && std::isinf(*proposal.width))) size.width = 0;
    if (!std::isfinite(size.height) && !(proposal.height && std::isinf(*proposal.height))) size.height = 0;
    size.width = std::max(size.width, 0.0);
    size.height = std::max(size.height, 0.0);
    sizeCache_.emplace_back(proposal, size);
    return size;
}

Size Node::overlaidSize(const ProposedSize& proposal) {
    Size size;
    for (Node* child : layoutChildren()) {
        const Size childSize = child->sizeThatFits(proposal);
        size.width = std::max(size.width, childSize.width);
        size.height = std::max(size.height, childSize.height);
    }
    return size;
}

void Node::clearLayoutCache() {
    sizeCache_.clear();
    for (auto& child : children_) child->clearLayoutCache();
}

void Node::place(const Rect& frame, const LayoutContext& context) {
    context_ = context;
    // The first placement and placement during a transition jump; later ones animate with the
    // update's transaction if the node was updated this pass, or else with the pass's transaction.
    if (!laidOut_ || transitionRun_) {
        frame_.jump(frame);
    } else {
        const bool updatedNow = updatePass_ == screen_.currentPass();
        const auto& transaction = updatedNow ? updateTransaction_ : screen_.passTransaction();
        frame_.set(frame, animationOf(transaction), screen_.now());
    }
    // Content a node makes while it is placed the first time (a geometry reader's) comes with
    // the node, not into a shown screen: laid out counts from the end of the first placement.
    behavior_->placeChildren(*this, context);
    laidOut_ = true;
    behavior_->didLayout(*this);
}

// Works bottom-up, so a transparent node takes the union of its laid-out children's frames:
// (0,0,10,10) and (20,0,10,10) give (0,0,30,10). It takes its layout context from its first child.
void Node::placeTransparent() {
    // A group or component takes the frame of what it holds.
    for (auto& child : children_) {
        if (!child->removing_) child->placeTransparent();
    }
    if (!isTransparent()) return;
    std::optional<Rect> bounds;
    for (auto& child : children_) {
        if (child->removing_ || !child->laidOut_) continue;
        bounds = bounds ? bounds->unionWith(child->frame()) : child->frame();
    }
    if (!bounds) return;
    frame_.jump(*bounds);
    if (!children_.empty()) context_ = children_.front()->context_;
    laidOut_ = true;
    behavior_->didLayout(*this);
}

// An edge counts only when the target frame reaches the safeRect edge within the tolerance; the
// inset is the gap between safeRect and outerRect. Example: safeRect top 47, outer top 0 and frame
// top 47.3 give a top inset of 47.
EdgeInsets Node::safeAreaInsets() const {
    const Rect& frame = frame_.target();
    const Rect& safe = context_.safeRect;
    const Rect& outer = context_.outerRect;
    EdgeInsets insets;
    if (frame.minY() <= safe.minY() + edgeTolerance) insets.top = std::max(0.0, safe.minY() - outer.minY());
    if (frame.maxY() >= safe.maxY() - edgeTolerance) insets.bottom = std::max(0.0, outer.maxY() - safe.maxY());
    if (frame.minX() <= safe.minX() + edgeTolerance) insets.leading = std::max(0.0, safe.minX() - outer.minX());
    if (frame.maxX() >= safe.maxX() - edgeTolerance) insets.trailing = std::max(0.0, outer.maxX() - safe.maxX());
    return insets;
}

// Climbs through modifiers and transparent nodes to the first stack; any other view on the way
// gives none.
std::optional<Axis> Node::enclosingStackAxis() const {
    for (const Node* node = parent_; node; node = node->parent_) {
        if (auto axis = node->behavior_->stackAxis()) return axis;
        if (!node->behavior_->isModifier() && !node->behavior_->isTransparent()) return std::nullopt;
    }
    return std::nullopt;
}

// ---- Drawing and input

void Node::draw(DrawContext& context) {
    // A node never laid out draws nothing, children included.
    if (!laidOut_) return;
    // Drawing part of the screen: what painted nothing there at this drawing's snapshot stays.
    if (context.damage && snapshotPass_ == screen_.snapshotPass() &&
        (!drawnBounds_ || !context.damage->intersects(*drawnBounds_))) {
        return;
    }
    if (!transitionRun_) {
        behavior_->draw(*this, context);
        return;
    }
    // The transition is evaluated against the frame as presented at this drawing time.
    const TransitionState state = transitionState(*transitionRun_, presentedFrame(context.now), context.now);
    // Faded out or shrunk to nothing (a transform without an inverse would leave the canvas
    // unable to draw anything more).
    if (state.opacity <= 0 || !state.transform.inverted()) return;
    graphics::CanvasStateSaver saver(context.canvas);
    if (!state.transform.isIdentity()) context.canvas.concatenate(state.transform);
    // Below full opacity the content is drawn as one group, so overlapping children fade as a
    // whole rather than each on its own.
    if (state.opacity < 1) {
        context.canvas.drawGroup(state.opacity, [&](graphics::Canvas& canvas) {
            DrawContext inner{canvas, context.now, context.damage};
            behavior_->draw(*this, inner);
        });
    } else {
        behavior_->draw(*this, context);
    }
}

void Node::snapshot(Snapshot& snapshot) {
    snapshotPass_ = screen_.snapshotPass();
    drawnBounds_.reset();
    if (!laidOut_) return;
    // Bounds gathered so far are set aside, so the bounds taken after this node's snapshot are
    // this node's alone; both are then added back for the ancestors.
    const auto around = snapshot.takeBounds();
    {
        Snapshot::Saver saver(snapshot);
        // Grouping by the reorder count and serial makes a change of child order change the
        // snapshot.
        if (childOrder_ != 0) snapshot.group(Fingerprint(childOrder_).add(serial_).value());
        if (!transitionRun_) {
            behavior_->snapshot(*this, snapshot);
        } else {
            const TransitionState state = transitionState(*transitionRun_, presentedFrame(snapshot.now()), snapshot.now());
            // Mirrors draw: a faded or degenerate transition records nothing, leaving drawnBounds_
            // empty.
            if (state.opacity > 0 && state.transform.inverted()) {
                if (!state.transform.isIdentity()) snapshot.concatenate(state.transform);
                if (state.opacity < 1) snapshot.group(Fingerprint().add(state.opacity).value());
                behavior_->snapshot(*this, snapshot);
            }
        }
    }
    drawnBounds_ = snapshot.takeBounds();
    snapshot.addBounds(around);
    snapshot.addBounds(drawnBounds_);
}

void Node::setNeedsDisplay() {
    // Where it painted last; anything else about it (a move, a first drawing) the next
    // snapshot finds by itself.
    if (drawnBounds_) {
        // Without earlier bounds the whole screen is marked.
        screen_.setNeedsDisplay(*drawnBounds_);
    } else {
        screen_.setNeedsDisplay();
    }
}

Node* Node::hitTest(Point point, concurrency::TimePoint now) {
    // Leaving and never-placed nodes never take input; the point is mapped through the inverse of
    // a running transition's transform.
    if (removing_ || !laidOut_) return nullptr;
    if (transitionRun_) {
        const TransitionState state = transitionState(*transitionRun_, presentedFrame(now), now);
        if (auto inverse = state.transform.inverted()) point = inverse->apply(point);
    }
    return behavior_->hitTest(*this, point, now);
}

AffineTransform Node::screenTransform(concurrency::TimePoint now, bool includingSelf) const {
    AffineTransform transform;
    // Collects, from the node up to the root, each behaviour's content transform and any running
    // transition's transform.
    for (const Node* node = includingSelf ? this : parent_; node; node = node->parent_) {
        if (auto own = node->behavior_->contentTransform(*node, now)) transform = transform.concatenating(*own);
        if (node->transitionRun_) {
            transform = transform.concatenating(
                transitionState(*node->transitionRun_, node->presentedFrame(now), now).transform);
        }
    }
    return transform;
}

double Node::effectiveOpacity(concurrency::TimePoint now) const {
    double opacity = 1;
    // The product along the path to the root: two ancestors at 0.5 give 0.25.
    for (const Node* node = this; node; node = node->parent_) {
        opacity *= node->behavior_->contentOpacity(*node, now);
        if (node->transitionRun_) {
            opacity *= transitionState(*node->transitionRun_, node->presentedFrame(now), now).opacity;
        }
    }
    return opacity;
}

// ---- Animation

bool Node::isAnimating(concurrency::TimePoint now) const {
    if (frame_.isAnimating(now)) return true;
    if (transitionRun_ && !transitionRun_->clock.isFinished(now)) return true;
    if (behavior_->isAnimating(*this, now)) return true;
    return std::any_of(children_.begin(), children_.end(), [now](const auto& child) { return child->isAnimating(now); });
}

std::optional<concurrency::TimePoint> Node::nextFrame(concurrency::TimePoint now) const {
    // A running frame or transition needs the very next frame; otherwise the earliest time asked
    // for by the behaviour or any descendant, stopping as soon as one asks for now.
    if (frame_.isAnimating(now) || (transitionRun_ && !transitionRun_->clock.isFinished(now))) return now;
    std::optional<concurrency::TimePoint> next;
    if (behavior_->isAnimating(*this, now)) next = behavior_->nextFrame(*this, now);
    for (const auto& child : children_) {
        if (next && *next <= now) break;
        const auto childNext = child->nextFrame(now);
        if (childNext && (!next || *childNext < *next)) next = childNext;
    }
    return next;
}

void Node::settleAnimations(concurrency::TimePoint now) {
    frame_.settle(now);
    // A finished entering transition is cleared; leaving children are erased below only after
    // their transition finishes, and the rest are then settled.
    if (transitionRun_ && !transitionRun_->removing && transitionRun_->clock.isFinished(now)) transitionRun_.reset();
    behavior_->settleAnimations(*this, now);
    std::erase_if(children_, [now](const std::unique_ptr<Node>& child) {
        return child->removing_ && child->transitionRun_ && child->transitionRun_->clock.isFinished(now);
    });
    for (auto& child : children_) child->settleAnimations(now);
}

// ---- Lifecycle

void Node::setActive(bool active) {
    // Appearance is queued on the screen; disappearance is reported at once.
    if (active != active_) {
        active_ = active;
        if (active) {
            screen_.enqueueAppear(*this);
        } else {
            behavior_->didDisappear(*this);
        }
    }
    for (auto& child : children_) {
        // A child is active only when this node is, it is not leaving, and the behaviour shows it.
        child->setActive(active && !child->removing_ && behavior_->showsChild(*this, *child));
    }
}

// Reapplies the current activity so children pick up a change in what the behaviour shows.
void Node::refreshActivity() { setActive(active_); }

// ---- Computation of a view

namespace {

struct Evaluation {
    const Environment* environment = nullptr;
    std::vector<std::shared_ptr<const concurrency::ObservableObject>> models;
};

thread_local Evaluation* currentEvaluation = nullptr;

}  // namespace

// Nested evaluations stack through previous. Models tracked while body runs become the node's
// observed set only when body returns; after an exception the previous evaluation is restored and
// the node's subscriptions stay as they were.
void evaluateAs(Node& node, const std::function<void()>& body) {
    Evaluation evaluation{&node.environment(), {}};
    Evaluation* previous = currentEvaluation;
    currentEvaluation = &evaluation;
    try {
        body();
    } catch (...) {
        currentEvaluation = previous;
        throw;
    }
    currentEvaluation = previous;
    node.observeModels(std::move(evaluation.models));
}

void withOrigin(std::shared_ptr<const ComponentInstance> origin, const std::function<void()>& body) {
    auto previous = std::exchange(currentOrigin, std::move(origin));
    try {
        body();
    } catch (...) {
        currentOrigin = std::move(previous);
        throw;
    }
    currentOrigin = std::move(previous);
}

// Ignored outside any evaluation and for a null model.
void trackModel(std::shared_ptr<const concurrency::ObservableObject> model) {
    if (currentEvaluation && model) currentEvaluation->models.push_back(std::move(model));
}

const Environment* currentEnvironment() { return currentEvaluation ? currentEvaluation->environment : nullptr; }

}  // namespace ui::detail
