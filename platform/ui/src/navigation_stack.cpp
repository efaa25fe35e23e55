/*
 * Builds a navigation stack from a root view plus a number of pages fetched through callbacks,
 * shown as a pages container with a bar over it. Modifiers such as navigationTitle and toolbar
 * wrap a page in a preference element. The bar walks the top page's subtree for these and builds a
 * row of back button, leading, principal and trailing items, with an optional large title beneath.
 * On each update the stack reconciles the pages first and only then rebuilds the bar, because the
 * bar reads the top page. A preference node updated on its own invalidates the bar of its nearest
 * enclosing stack.
 */
#include <algorithm>

#include "foundation/locale.hpp"
#include "modifier.hpp"
#include "ui/button.hpp"
#include "ui/collections.hpp"
#include "ui/color.hpp"
#include "ui/navigation.hpp"
#include "ui/shapes.hpp"
#include "ui/stacks.hpp"
#include "ui/text.hpp"

namespace ui {

namespace detail {
namespace {

// Height of the inline row; a large title adds largeTitleHeight below it, so a large bar is 44 +
// 52 = 96 tall.
constexpr double inlineBarHeight = 44;
constexpr double largeTitleHeight = 52;
const graphics::Color barBackground = graphics::Color::rgb255(249, 249, 249, 0.94);
const graphics::Color accentColor = graphics::Color::rgb255(0, 122, 255);

// What a page says about the navigation bar over it.
struct NavigationPreferences {
    // An unset field means the page said nothing about it, which lets fillFrom tell a given value
    // from a missing one.
    std::optional<std::vector<ToolbarItem>> items;
    std::optional<std::string> title;
    std::optional<TitleDisplayMode> displayMode;
    std::optional<Visibility> background;
    std::optional<bool> backButtonHidden;

    // Keeps every field already set and takes only the missing ones from other. collectPreferences
    // visits a node before its children, so the outermost modifier wins:
    // Text("a").navigationTitle("Inner").navigationTitle("Outer") gives the title "Outer".
    void fillFrom(const NavigationPreferences& other) {
        if (!items) items = other.items;
        if (!title) title = other.title;
        if (!displayMode) displayMode = other.displayMode;
        if (!background) background = other.background;
        if (!backButtonHidden) backButtonHidden = other.backButtonHidden;
    }
};

// A pass-through modifier carrying one page's preferences; each public modifier below sets a
// single field, and several modifiers nest.
class PreferenceElement final : public ModifierElement {
public:
    PreferenceElement(View content, NavigationPreferences preferences)
        : ModifierElement(std::move(content)), preferences(std::move(preferences)) {}
    std::unique_ptr<Behavior> makeBehavior() const override;
    NavigationPreferences preferences;
};

// depth gives how many pages sit above the root, page(index) builds the page at index 0 to depth -
// 1, and popTo(n) is asked to return to depth n. A null depth shows only the root.
class NavigationStackElement final : public Element {
public:
    NavigationStackElement(View root, std::function<std::size_t()> depth, std::function<View(std::size_t)> page,
                           std::function<void(std::size_t)> popTo)
        : root(std::move(root)), depth(std::move(depth)), page(std::move(page)), popTo(std::move(popTo)) {}
    std::unique_ptr<Behavior> makeBehavior() const override;
    View root;
    std::function<std::size_t()> depth;
    std::function<View(std::size_t)> page;
    std::function<void(std::size_t)> popTo;
};

// ---- The pages: the top one is shown; the one below shows while the top slides in.

class PagesElement final : public Element {
public:
    explicit PagesElement(std::vector<View> pages) : pages(std::move(pages)) {}
    std::unique_ptr<Behavior> makeBehavior() const override;
    std::vector<View> pages;
};

class PagesBehavior final : public Behavior {
public:
    // The ids given in the stack's update (page-root, page-N) keep each page's node across depth
    // changes, so only pages added or removed enter or leave.
    void update(Node& node) override { node.reconcileChildren(node.elementAs<PagesElement>().pages); }

    // The last child not leaving; null when there are no children or all are leaving.
    static Node* top(const Node& node) {
        Node* top = nullptr;
        for (const auto& child : node.children()) {
            if (!child->isRemoving()) top = child.get();
        }
        return top;
    }

    // Each present page is proposed the whole frame and centred in it; leaving pages are not
    // placed again and keep the frame they had when removal began.
    void placeChildren(Node& node, const LayoutContext& context) override {
        const Rect& frame = node.frame();
        for (const auto& child : node.children()) {
            if (child->isRemoving()) continue;
            const Size size = child->sizeThatFits(ProposedSize::exactly(frame.size));
            child->place(Rect(Alignment::center.place(size, frame), size), context);
        }
    }

    // The pages drawn, back to front: the top one, those leaving, and the one below while the
    // top one comes in.
    static std::vector<Node*> drawnPages(const Node& node) {
        // Example: children [root, page-0, page-1 entering] draw page-0 and page-1; the root is
        // skipped. After the slide ends only page-1 is drawn. A leaving page comes after the one
        // uncovered, so it is drawn over it.
        Node* shown = top(node);
        Node* below = nullptr;
        for (const auto& child : node.children()) {
            if (child.get() == shown) break;
            if (!child->isRemoving()) below = child.get();
        }
        const bool entering = shown && shown->transitionRun() && !shown->transitionRun()->removing;
        std::vector<Node*> pages;
        for (const auto& child : node.children()) {
            if (child.get() == shown || child->isRemoving() || (entering && child.get() == below)) pages.push_back(child.get());
        }
        return pages;
    }

    void draw(Node& node, DrawContext& context) override {
        for (Node* child : drawnPages(node)) child->draw(context);
    }
    void snapshot(Node& node, Snapshot& snapshot) override {
        for (Node* child : drawnPages(node)) child->snapshot(snapshot);
    }

    // Only the top page takes input; pages below and leaving pages never hit.
    Node* hitTest(Node& node, Point point, concurrency::TimePoint now) override {
        Node* shown = top(node);
        return shown ? shown->hitTest(point, now) : nullptr;
    }

    // Only the top page counts as shown, so setActive deactivates the pages it covers.
    bool showsChild(const Node& node, const Node& child) const override { return &child == top(node); }
    std::string kindName() const override { return "pages"; }
};

std::unique_ptr<Behavior> PagesElement::makeBehavior() const { return std::make_unique<PagesBehavior>(); }

// ---- The bar: built from the top page's preferences.

class BarElement final : public Element {
public:
    // depth 0 means only the root is shown, which leaves out the back button.
    BarElement(std::size_t depth, std::function<void(std::size_t)> popTo) : depth(depth), popTo(std::move(popTo)) {}
    std::unique_ptr<Behavior> makeBehavior() const override;
    std::size_t depth;
    std::function<void(std::size_t)> popTo;
};

// Depth-first, a node before its children. Leaving children are skipped, and so is any nested
// navigation stack, whose pages' preferences belong to its own bar.
void collectPreferences(const Node& node, NavigationPreferences& preferences) {
    if (auto* element = dynamic_cast<const PreferenceElement*>(&node.element())) {
        preferences.fillFrom(element->preferences);
    }
    for (const auto& child : node.children()) {
        if (child->isRemoving() || dynamic_cast<const NavigationStackElement*>(&child->element())) continue;
        collectPreferences(*child, preferences);
    }
}

// The chevron runs from the top-right corner to the middle of the left edge to the bottom-right
// corner of its 10 by 19 frame. The content shape makes the gap between chevron and text hit as
// well.
View backButton(std::size_t depth, const std::function<void(std::size_t)>& popTo) {
    Shape chevron([](const Rect& rect) {
        graphics::Path path;
        path.moveTo({rect.maxX(), rect.minY()});
        path.lineTo({rect.minX(), rect.midY()});
        path.lineTo({rect.maxX(), rect.maxY()});
        return path;
    });
    graphics::StrokeStyle stroke;
    stroke.lineWidth = 3;
    stroke.cap = graphics::LineCap::round;
    stroke.join = graphics::LineJoin::round;
    // Popping asks for depth - 1, dropping the top page; nothing happens without a popTo or at the
    // root.
    return Button([popTo, depth] { if (popTo && depth > 0) popTo(depth - 1); },
                  HStack({.spacing = 6}, {chevron.stroke(accentColor, stroke).frame(10, 19),
                                          Text(foundation::localized("Back")).foregroundStyle(accentColor)})
                      .contentShape(Rectangle()));
}

// ---- The bar's row: the leading items, the principal item and the trailing items.

constexpr double barSidePadding = 16;
// The least space between the principal item and the items beside it.
constexpr double principalGap = 8;

class BarRowElement final : public Element {
public:
    BarRowElement(std::vector<View> leading, std::optional<View> principal, std::vector<View> trailing)
        : leading(std::move(leading)), principal(std::move(principal)), trailing(std::move(trailing)) {}
    std::unique_ptr<Behavior> makeBehavior() const override;
    std::vector<View> leading;
    std::optional<View> principal;
    std::vector<View> trailing;
};

// The items sit at the row's ends; the principal item stays centred on the bar and is offered
// only the width left free on both sides of the centre by the wider group of items, so that a
// long title shrinks or is cut rather than running under them.
class BarRowBehavior final : public Behavior {
public:
    // Always three children in a fixed order; a missing principal becomes an empty View so that
    // the positional keys 0, 1, 2 stay paired with the same parts.
    void update(Node& node) override {
        const auto& element = node.elementAs<BarRowElement>();
        node.reconcileChildren(
            {HStack(element.leading), element.principal.value_or(View()), HStack(element.trailing)});
    }

    // Takes the proposed width (0 if unspecified) and inlineBarHeight when no height is proposed.
    Size sizeThatFits(Node&, ProposedSize proposal) override {
        return proposal.replacingUnspecified({0, inlineBarHeight});
    }

    void placeChildren(Node& node, const LayoutContext& context) override {
        std::vector<Node*> parts;
        for (const auto& child : node.children()) {
            if (!child->isRemoving()) parts.push_back(child.get());
        }
        // Places nothing unless exactly three parts are present.
        if (parts.size() != 3) return;
        Node& leading = *parts[0];
        Node& principal = *parts[1];
        Node& trailing = *parts[2];
        const Rect& frame = node.frame();
        const Rect inner = frame.insetBy(barSidePadding, 0);
        const ProposedSize natural{std::nullopt, inner.height()};
        const Size leadingSize = leading.sizeThatFits(natural);
        const Size trailingSize = trailing.sizeThatFits(natural);
        leading.place(Rect(inner.minX(), inner.midY() - leadingSize.height / 2, leadingSize.width, leadingSize.height),
                      context);
        trailing.place(Rect(inner.maxX() - trailingSize.width, inner.midY() - trailingSize.height / 2,
                            trailingSize.width, trailingSize.height),
                       context);

        // Example: frame 375 wide gives inner 343; leading 80 and trailing 40 give items 80, side
        // 88, and free 343 - 176 = 167. The title is offered 167 and clamped to it, centred on the
        // frame. With no items, side is 0 and the whole inner width is free.
        const double items = std::max(leadingSize.width, trailingSize.width);
        const double side = items > 0 ? items + principalGap : 0;
        const double free = std::max(0.0, inner.width() - 2 * side);
        Size size = principal.sizeThatFits({free, inner.height()});
        size.width = std::min(size.width, free);
        size.height = std::min(size.height, inner.height());
        principal.place(Rect(frame.midX() - size.width / 2, frame.midY() - size.height / 2, size.width, size.height),
                        context);
    }

    std::string kindName() const override { return "navigationBarRow"; }
};

std::unique_ptr<Behavior> BarRowElement::makeBehavior() const { return std::make_unique<BarRowBehavior>(); }

class BarBehavior final : public Behavior {
public:
    // Relies on the sibling pages having been reconciled already; the stack calls rebuild on this
    // node after reconciling pages for that reason.
    void update(Node& node) override {
        const auto& element = node.elementAs<BarElement>();
        NavigationPreferences preferences;
        if (Node* pages = pagesOf(node)) {
            if (Node* top = PagesBehavior::top(*pages)) collectPreferences(*top, preferences);
        }
        large_ = preferences.displayMode == TitleDisplayMode::large;
        std::vector<View> leading;
        std::vector<View> trailing;
        std::optional<View> principal;
        // The back button comes before any leading items.
        if (element.depth > 0 && !preferences.backButtonHidden.value_or(false)) {
            leading.push_back(backButton(element.depth, element.popTo));
        }
        for (const auto& item : preferences.items.value_or(std::vector<ToolbarItem>{})) {
            switch (item.placement) {
            case ToolbarPlacement::leading: leading.push_back(item.content); break;
            case ToolbarPlacement::trailing: trailing.push_back(item.content); break;
            // A later principal item replaces an earlier one.
            case ToolbarPlacement::principal: principal = item.content; break;
            }
        }
        // The title goes in the row only when inline and no principal item is given; in large mode
        // it goes in the second row instead.
        if (!principal && preferences.title && !large_) {
            principal = Text(*preferences.title).font(Font::system(17, FontWeight::semibold));
        }
        View inlineRow =
            View(std::make_shared<BarRowElement>(std::move(leading), std::move(principal), std::move(trailing)))
                .frame(std::nullopt, inlineBarHeight);
        View content = inlineRow;
        if (large_) {
            content = VStack({.alignment = HorizontalAlignment::leading, .spacing = 0},
                             {inlineRow, Text(preferences.title.value_or(""))
                                             .font(Font::system(34, FontWeight::bold))
                                             .padding(Edges::horizontal(), barSidePadding)
                                             .frame({.maxWidth = infinity, .minHeight = largeTitleHeight,
                                                     .maxHeight = largeTitleHeight, .alignment = Alignment::leading})});
        }
        // The background shows unless it is explicitly hidden; it extends past the top safe area
        // so the bar colour reaches the screen's top edge.
        const bool showsBackground = preferences.background.value_or(Visibility::automatic) != Visibility::hidden;
        node.reconcileChildren({ZStack({If(showsBackground, Color(barBackground).ignoresSafeArea(Edge::top)), content})});
    }

    // Read by the stack when placing; large_ comes from the latest update.
    double height() const { return large_ ? inlineBarHeight + largeTitleHeight : inlineBarHeight; }
    std::string kindName() const override { return "navigationBar"; }

private:
    // The bar's parent is the stack, and the pages are its sibling.
    static Node* pagesOf(const Node& bar) {
        if (!bar.parent()) return nullptr;
        for (const auto& child : bar.parent()->children()) {
            if (!child->isRemoving() && dynamic_cast<const PagesBehavior*>(&child->behavior())) return child.get();
        }
        return nullptr;
    }

    bool large_ = false;
};

std::unique_ptr<Behavior> BarElement::makeBehavior() const { return std::make_unique<BarBehavior>(); }

// ---- The stack

class NavigationStackBehavior final : public Behavior {
public:
    // Runs depth and page inside evaluateAs, so models they read are observed by the stack node
    // and a change there updates the stack.
    void update(Node& node) override {
        const auto& element = node.elementAs<NavigationStackElement>();
        // Example: going from depth 3 to 2 keeps page-root, page-0 and page-1, and only page-2
        // leaves, sliding to the trailing edge.
        std::vector<View> pages{element.root.id(ViewID("page-root"))};
        std::size_t depth = 0;
        evaluateAs(node, [&] {
            depth = element.depth ? element.depth() : 0;
            for (std::size_t index = 0; index < depth; ++index) {
                pages.push_back(element.page(index)
                                    .transition(Transition::move(Edge::trailing))
                                    .id(ViewID("page-" + std::to_string(index))));
            }
        });
        // Pushing and popping slide, animated with the default animation unless the change
        // says otherwise.
        concurrency::Transaction transaction = concurrency::currentTransaction();
        // Adds the default animation only when a previous depth is known, the depth changed, the
        // node has been laid out, and the change brings no animation of its own; the first build
        // never animates.
        if (depth_ && *depth_ != depth && node.hasBeenLaidOut() && !transaction.animation) {
            transaction.animation = concurrency::Animation::defaultAnimation();
        }
        depth_ = depth;
        // The transaction is current while children are reconciled, so the node's makeChild and
        // beginRemoval see its animation and start the page transitions.
        concurrency::withTransaction(transaction, [&] {
            node.reconcileChildren({View(std::make_shared<PagesElement>(std::move(pages))),
                                    View(std::make_shared<BarElement>(depth, element.popTo))});
            // The bar reads the top page, which is in place only now.
            for (const auto& child : node.children()) {
                if (!child->isRemoving() && dynamic_cast<BarBehavior*>(&child->behavior())) child->rebuild();
            }
        });
    }

    // Takes any proposed size, using 10 by 10 on unspecified axes.
    Size sizeThatFits(Node&, ProposedSize proposal) override { return proposal.replacingUnspecified({10, 10}); }

    // Example: frame 0 to 812 high with safeRect 47 to 778 puts an inline bar at 47 to 91 and the
    // pages at 91 to 778; the pages' safeRect starts at 91, so a page sees no top inset under the
    // bar.
    void placeChildren(Node& node, const LayoutContext& context) override {
        const Rect& frame = node.frame();
        Node* pages = nullptr;
        Node* bar = nullptr;
        for (const auto& child : node.children()) {
            if (child->isRemoving()) continue;
            if (dynamic_cast<PagesBehavior*>(&child->behavior())) pages = child.get();
            if (dynamic_cast<BarBehavior*>(&child->behavior())) bar = child.get();
        }
        // Without a bar the pages still leave room for an inline one.
        const double barHeight = bar ? bar->behaviorAs<BarBehavior>().height() : inlineBarHeight;
        const double barTop = std::max(frame.minY(), context.safeRect.minY());
        const Rect barRect(frame.minX(), barTop, frame.width(), barHeight);
        LayoutContext pageContext = context;
        const double safeBottom = context.safeRect.maxY();
        pageContext.safeRect = Rect(context.safeRect.minX(), barRect.maxY(), context.safeRect.width(),
                                    std::max(0.0, safeBottom - barRect.maxY()));
        const double pageBottom = std::min(frame.maxY(), safeBottom);
        const Rect pageRect(frame.minX(), barRect.maxY(), frame.width(), std::max(0.0, pageBottom - barRect.maxY()));
        if (pages) pages->place(pageRect, pageContext);
        if (bar) bar->place(barRect, context);
    }

    std::string kindName() const override { return "NavigationStack"; }

private:
    std::optional<std::size_t> depth_;
};

std::unique_ptr<Behavior> NavigationStackElement::makeBehavior() const {
    return std::make_unique<NavigationStackBehavior>();
}

// A preference changed: the bar of the enclosing stack is built again.
class PreferenceBehavior final : public PassThroughBehavior {
public:
    // Only the nearest enclosing stack is touched; the break keeps outer stacks' bars as they are.
    // A bar whose update pass is the current one is left alone; others are invalidated with the
    // current transaction so its animation carries over.
    void update(Node& node) override {
        PassThroughBehavior::update(node);
        for (Node* ancestor = node.parent(); ancestor; ancestor = ancestor->parent()) {
            if (!dynamic_cast<NavigationStackBehavior*>(&ancestor->behavior())) continue;
            for (const auto& child : ancestor->children()) {
                if (dynamic_cast<BarBehavior*>(&child->behavior()) && child->updatePass() != node.screen().currentPass()) {
                    child->invalidate(concurrency::currentTransaction());
                }
            }
            break;
        }
    }
    std::string kindName() const override { return "navigationPreference"; }
};

std::unique_ptr<Behavior> PreferenceElement::makeBehavior() const { return std::make_unique<PreferenceBehavior>(); }

View withPreferences(const View& content, NavigationPreferences preferences) {
    return modify<PreferenceElement>(content, std::move(preferences));
}

}  // namespace

View navigationStack(View root, std::function<std::size_t()> depth, std::function<View(std::size_t)> page,
                     std::function<void(std::size_t)> popTo) {
    return View(std::make_shared<NavigationStackElement>(std::move(root), std::move(depth), std::move(page),
                                                         std::move(popTo)));
}

}  // namespace detail

// All callbacks null: only the root is ever shown, with no back button.
View NavigationStack(View root) { return detail::navigationStack(std::move(root), nullptr, nullptr, nullptr); }

// Each of these modifiers sets one field of a fresh preference set; stacking several nests
// preference elements, and for a field set twice the outer one wins.
View View::toolbar(std::vector<ToolbarItem> items) const {
    detail::NavigationPreferences preferences;
    preferences.items = std::move(items);
    return detail::withPreferences(*this, std::move(preferences));
}

View View::toolbarBackground(Visibility visibility) const {
    detail::NavigationPreferences preferences;
    preferences.background = visibility;
    return detail::withPreferences(*this, std::move(preferences));
}

View View::navigationTitle(std::string title) const {
    detail::NavigationPreferences preferences;
    preferences.title = std::move(title);
    return detail::withPreferences(*this, std::move(preferences));
}

View View::navigationBarTitleDisplayMode(TitleDisplayMode mode) const {
    detail::NavigationPreferences preferences;
    preferences.displayMode = mode;
    return detail::withPreferences(*this, std::move(preferences));
}

View View::navigationBarBackButtonHidden(bool hidden) const {
    detail::NavigationPreferences preferences;
    preferences.backButtonHidden = hidden;
    return detail::withPreferences(*this, std::move(preferences));
}

}  // namespace ui
