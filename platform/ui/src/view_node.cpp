/*
 * Gives read-only access to a detail::Node, forwarding each query to the node, its behavior,
 * element or environment. Visual values are computed at the shared clock's current time, so they
 * reflect animations under way. The find methods search depth-first from this node, itself
 * included, and return an empty ViewNode when nothing matches.
 */
#include "ui/view_node.hpp"

#include "node.hpp"

namespace ui {

namespace {
// Each call reads the clock again.
concurrency::TimePoint now() { return concurrency::Clock::shared().now(); }
}  // namespace

std::string ViewNode::kind() const { return node_->behavior().kindName(); }

std::optional<std::string> ViewNode::text() const { return node_->behavior().text(); }

std::optional<std::string> ViewNode::imageName() const { return node_->behavior().imageName(); }

std::optional<std::string> ViewNode::id() const {
    // Only an ID set explicitly on the element counts; otherwise there is none.
    if (const ViewID* id = detail::explicitID(node_->element())) return id->text();
    return std::nullopt;
}

Rect ViewNode::frame() const { return node_->frame(); }

Rect ViewNode::visualFrame() const {
    // The time is read once, so the transform and the presented frame belong to the same moment.
    const auto time = now();
    // Unlike frame(), this maps the node's presented frame through its screen transform.
    return node_->screenTransform(time).apply(node_->presentedFrame(time));
}

Point ViewNode::visualCenter() const { return visualFrame().center(); }

double ViewNode::opacity() const { return node_->effectiveOpacity(now()); }

bool ViewNode::isEnabled() const { return node_->environment().isEnabled; }

bool ViewNode::isActive() const { return node_->isActive(); }

// A node counts as removing when it or any of its ancestors is being removed.
bool ViewNode::isRemoving() const {
    for (const detail::Node* node = node_; node; node = node->parent()) {
        if (node->isRemoving()) return true;
    }
    return false;
}

const Environment& ViewNode::environment() const { return node_->environment(); }

graphics::TextStyle ViewNode::textStyle() const { return detail::textStyleOf(*node_); }

ViewNode ViewNode::parent() const { return ViewNode(node_->parent()); }

std::vector<ViewNode> ViewNode::children() const {
    std::vector<ViewNode> children;
    for (const auto& child : node_->children()) children.emplace_back(child.get());
    return children;
}

// Preorder: a node is matched before its children, and children are visited in order. An empty
// ViewNode yields no matches.
std::vector<ViewNode> ViewNode::findAll(const std::function<bool(const ViewNode&)>& match) const {
    std::vector<ViewNode> found;
    std::function<void(detail::Node*)> visit = [&](detail::Node* node) {
        if (match(ViewNode(node))) found.emplace_back(node);
        for (const auto& child : node->children()) visit(child.get());
    };
    if (node_) visit(node_);
    return found;
}

ViewNode ViewNode::find(const std::function<bool(const ViewNode&)>& match) const {
    auto found = findAll(match);
    // The first match in preorder. All matches are collected before one is picked.
    return found.empty() ? ViewNode() : found.front();
}

ViewNode ViewNode::findText(const std::string& text) const {
    // Nodes without text compare unequal to any string and are skipped.
    return find([&](const ViewNode& node) { return node.text() == text; });
}

ViewNode ViewNode::findImage(const std::string& name) const {
    return find([&](const ViewNode& node) { return node.imageName() == name; });
}

ViewNode ViewNode::findID(const std::string& id) const {
    return find([&](const ViewNode& node) { return node.id() == id; });
}

ViewNode ViewNode::findKind(const std::string& kind) const {
    return find([&](const ViewNode& node) { return node.kind() == kind; });
}

}  // namespace ui
