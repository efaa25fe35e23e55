#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "animated_value.hpp"
#include "concurrency/cancellable.hpp"
#include "concurrency/clock.hpp"
#include "concurrency/transaction.hpp"
#include "damage.hpp"
#include "graphics/canvas.hpp"
#include "snapshot.hpp"
#include "ui/detail/element.hpp"
#include "ui/environment.hpp"
#include "ui/geometry.hpp"
#include "ui/screen.hpp"
#include "ui/view.hpp"

namespace ui::detail {

class Node;
class ComponentInstance;

// Where a node is laid out, in screen coordinates: the part of the screen that is safe from the
// status bar and the home indicator, and the outer rectangle the unsafe areas reach to.
struct LayoutContext {
    Rect safeRect;
    Rect outerRect;
};

struct DrawContext {
    graphics::Canvas& canvas;
    concurrency::TimePoint now;
    // While only part of the screen is drawn again: that part. Nodes whose pieces all lie
    // outside it are skipped.
    const Damage* damage = nullptr;
};

// What a node's own content paints: the rectangle it covers (the node's layout space) and a
// key of everything its look depends on besides where it is drawn.
struct DrawnContent {
    Rect rect;
    std::uint64_t key = 0;
};

// A handle that outlives its node: null once the node is gone.
struct NodeHandle {
    Node* node = nullptr;
};

// How a kind of view behaves once installed: it builds the node's children from the node's
// element, lays them out, draws and takes taps. One behaviour per node, made by its element.
class Behavior {
public:
    virtual ~Behavior();

    // Brings the node's children up to date with node.element() (already the new element).
    virtual void update(Node& node) = 0;

    // A group-like node: the stacks lay out its children in its place.
    virtual bool isTransparent() const { return false; }
    // Draws nothing and takes no space (EmptyView).
    virtual bool isEmptyLeaf() const { return false; }
    // A modifier of one content child: the stack axis of the enclosing stack passes through it.
    virtual bool isModifier() const { return false; }
    // The axis along which this node lays out children (stacks), if any.
    virtual std::optional<Axis> stackAxis() const { return std::nullopt; }

    // Layout: the size chosen for a proposal, then the children placed once the node's frame
    // is set. The defaults lay the layout children over each other, centred.
    virtual Size sizeThatFits(Node& node, ProposedSize proposal);
    virtual void placeChildren(Node& node, const LayoutContext& context);
    // Whether a child takes part in layout (a pager, a navigation stack lay out their own).
    virtual bool laysOutChildrenItself() const { return false; }

    // Drawing: the node's own content, then its children, at node.presentedFrame().
    virtual void draw(Node& node, DrawContext& context);
    virtual void drawContent(Node& node, DrawContext& context);
    // Notes what draw() paints, through the same effects, without painting; a behaviour that
    // draws in its own way mirrors it here. The default mirrors the default draw().
    virtual void snapshot(Node& node, Snapshot& snapshot);
    // What drawContent() paints at `now`; none when it paints nothing.
    virtual std::optional<DrawnContent> drawnContent(const Node&, concurrency::TimePoint) const {
        return std::nullopt;
    }
    // Input: the front-most node whose drawn content lies under `point` (screen coordinates,
    // before this node's own effects).
    virtual Node* hitTest(Node& node, Point point, concurrency::TimePoint now);
    virtual bool hitsContent(const Node& node, Point point, concurrency::TimePoint now) const;

    // Whether a child is in view (a navigation stack shows its top page only).
    virtual bool showsChild(const Node& node, const Node& child) const;
    virtual void didAppear(Node&) {}
    virtual void didDisappear(Node&) {}
    // Runs after each layout of the node.
    virtual void didLayout(Node&) {}

    // Modifiers of the environment passed to the children.
    virtual void modifyEnvironment(Environment&) const {}
    virtual bool isAnimating(const Node&, concurrency::TimePoint) const { return false; }
    // While it animates: when the node next looks different. Now for a smooth change (a frame
    // at every turn of the frame loop); later for an animation with frames of its own.
    virtual concurrency::TimePoint nextFrame(const Node&, concurrency::TimePoint now) const { return now; }
    // Drops animations that are over (after the frame at `now` was drawn).
    virtual void settleAnimations(Node&, concurrency::TimePoint) {}

    // For inspection.
    virtual std::string kindName() const = 0;
    virtual std::optional<std::string> text() const { return std::nullopt; }
    virtual std::optional<std::string> imageName() const { return std::nullopt; }
    // The node's own transform of its content (offset, rotation, scale), applied about its frame.
    virtual std::optional<AffineTransform> contentTransform(const Node&, concurrency::TimePoint) const {
        return std::nullopt;
    }
    virtual double contentOpacity(const Node&, concurrency::TimePoint) const { return 1; }
};

// A transition under way: entering or leaving.
struct TransitionRun {
    Transition transition;
    bool removing = false;
    AnimationClock clock;
};

// A view installed on a screen.
class Node {
public:
    Node(Screen& screen, Node* parent, std::shared_ptr<const Element> element);
    ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    Screen& screen() const { return screen_; }
    Node* parent() const { return parent_; }
    const std::vector<std::unique_ptr<Node>>& children() const { return children_; }
    const Element& element() const { return *element_; }
    const std::shared_ptr<const Element>& elementPointer() const { return element_; }
    template <typename E>
    const E& elementAs() const {
        return static_cast<const E&>(*element_);
    }
    Behavior& behavior() const { return *behavior_; }
    template <typename B>
    B& behaviorAs() const {
        return static_cast<B&>(*behavior_);
    }
    const std::shared_ptr<NodeHandle>& handle() const { return handle_; }
    int depth() const { return depth_; }

    // ---- Updates

    // Takes a new description (or re-evaluates the same one) and updates the subtree.
    void update(std::shared_ptr<const Element> next);
    void rebuild() { update(element_); }
    // Matches the new child views with the present children: by explicit id, otherwise by
    // position among the children without one; a child that cannot take its new view, or is
    // no longer there, is replaced or removed (with its transition when the change animates).
    void reconcileChildren(const std::vector<View>& views);
    // Marks the node for recomputation under `transaction`.
    void invalidate(const concurrency::Transaction& transaction);
    bool isDirty() const { return dirty_; }
    const concurrency::Transaction& pendingTransaction() const { return pendingTransaction_; }
    void clearDirty() { dirty_ = false; }
    // The transaction the node was last updated under and in which update pass.
    const concurrency::Transaction& updateTransaction() const { return updateTransaction_; }
    std::uint64_t updatePass() const { return updatePass_; }

    // The component instance whose body made this node: kept alive with the node.
    void setOrigin(std::shared_ptr<const ComponentInstance> origin) { origin_ = std::move(origin); }
    const std::shared_ptr<const ComponentInstance>& origin() const { return origin_; }

    // View-owned storage, by the member's offset in the node's component instance.
    std::map<std::size_t, std::shared_ptr<StorageBox>>& storage() { return storage_; }
    // Models read while the node was computed; their changes recompute it.
    void observeModels(std::vector<std::shared_ptr<const concurrency::ObservableObject>> models);

    const Environment& environment() const { return environment_; }
    // The environment of a root node (a screen's or a presentation's).
    void setRootEnvironment(Environment environment) { rootEnvironment_ = std::move(environment); }
    Environment childEnvironment() const;

    // ---- Layout

    // Children that the node lays out (groups and components flattened, removed and empty
    // ones left out).
    std::vector<Node*> layoutChildren() const;
    // The nearest ancestor that lays out (not a group or component).
    bool isTransparent() const;
    // Takes no space: an empty view, or a group with nothing in it.
    bool isEmpty() const;
    Size sizeThatFits(ProposedSize proposal);
    // The layout children's sizes for `proposal` laid over each other: the largest width and
    // the largest height.
    Size overlaidSize(const ProposedSize& proposal);
    void place(const Rect& frame, const LayoutContext& context);
    // Gives groups and components the frame of what they hold, after layout.
    void placeTransparent();
    void clearLayoutCache();
    bool hasBeenLaidOut() const { return laidOut_; }
    // The frame of the last layout (the target of animations).
    const Rect& frame() const { return frame_.target(); }
    Rect presentedFrame(concurrency::TimePoint now) const { return frame_.value(now); }
    const LayoutContext& layoutContext() const { return context_; }
    // The safe-area insets at the node's frame.
    EdgeInsets safeAreaInsets() const;
    // The stack axis of the enclosing stack, through modifiers and groups.
    std::optional<Axis> enclosingStackAxis() const;

    // ---- Drawing and input

    void draw(DrawContext& context);
    // Notes what draw() paints (see Snapshot) and keeps the bounds of the subtree's pieces.
    void snapshot(Snapshot& snapshot);
    // The screen rectangle that holds all the subtree painted at the last snapshot, if anything.
    const std::optional<Rect>& drawnBounds() const { return drawnBounds_; }
    // A number of the node's own, for the pieces it paints.
    std::uint64_t serial() const { return serial_; }
    // Has the node's area drawn again at the next frame, whether or not anything about it
    // seems to have changed (a new picture in the same bitmap).
    void setNeedsDisplay();
    Node* hitTest(Point point, concurrency::TimePoint now);
    // The transform from this node's layout space to the screen, with the effects of its
    // ancestors (and of the node itself when `includingSelf`).
    AffineTransform screenTransform(concurrency::TimePoint now, bool includingSelf = true) const;
    double effectiveOpacity(concurrency::TimePoint now) const;

    // ---- Animation

    bool isRemoving() const { return removing_; }
    const std::optional<TransitionRun>& transitionRun() const { return transitionRun_; }
    bool isAnimating(concurrency::TimePoint now) const;
    // When the subtree next needs a frame for its animations; none while nothing animates.
    std::optional<concurrency::TimePoint> nextFrame(concurrency::TimePoint now) const;
    // Drops finished animations and removed children whose transition is over.
    void settleAnimations(concurrency::TimePoint now);

    // ---- Lifecycle

    bool isActive() const { return active_; }
    // Brings the in-view state of the subtree up to date (appear, disappear).
    void refreshActivity();

private:
    friend class ui::Screen;

    std::unique_ptr<Node> makeChild(const View& view);
    void beginRemoval(std::unique_ptr<Node> child, std::vector<std::unique_ptr<Node>>& keep);
    void setActive(bool active);
    std::optional<Transition> findTransition() const;
    std::optional<concurrency::Animation> animationOf(const concurrency::Transaction& transaction) const;

    Screen& screen_;
    Node* parent_;
    int depth_;
    std::shared_ptr<const Element> element_;
    std::unique_ptr<Behavior> behavior_;
    std::vector<std::unique_ptr<Node>> children_;
    std::shared_ptr<NodeHandle> handle_;
    std::shared_ptr<const ComponentInstance> origin_;
    std::map<std::size_t, std::shared_ptr<StorageBox>> storage_;
    std::vector<std::pair<std::shared_ptr<const concurrency::ObservableObject>, concurrency::Cancellable>> models_;

    Environment environment_;
    std::optional<Environment> rootEnvironment_;

    bool dirty_ = false;
    concurrency::Transaction pendingTransaction_;
    concurrency::Transaction updateTransaction_;
    std::uint64_t updatePass_ = 0;

    bool laidOut_ = false;
    AnimatedValue<Rect> frame_;
    LayoutContext context_;
    std::vector<std::pair<ProposedSize, Size>> sizeCache_;

    bool removing_ = false;
    std::optional<TransitionRun> transitionRun_;
    bool active_ = false;

    std::uint64_t serial_;
    // Changes when the children that stay are put in another order: what they paint over
    // each other changes.
    std::uint64_t childOrder_ = 0;
    std::optional<Rect> drawnBounds_;
    std::uint64_t snapshotPass_ = 0;
};

// The style a text node is set in (the environment's text settings for other nodes).
graphics::TextStyle textStyleOf(const Node& node);

// The animation of the current transaction (none when it disables animations).
std::optional<concurrency::Animation> currentAnimation();

// The explicit id of a view (set by .id()), if its outermost element carries one.
const ViewID* explicitID(const Element& element);

// Runs `body` as the computation of `node`: Environment::current() is the node's, and the
// models read are collected for it.
void evaluateAs(Node& node, const std::function<void()>& body);
// Runs `body` with the nodes it installs or updates made by `origin` (a component instance).
void withOrigin(std::shared_ptr<const ComponentInstance> origin, const std::function<void()>& body);
// The environment of the view being computed, if any.
const Environment* currentEnvironment();

}  // namespace ui::detail
