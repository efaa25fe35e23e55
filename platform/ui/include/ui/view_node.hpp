#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "graphics/text.hpp"
#include "ui/environment.hpp"
#include "ui/geometry.hpp"

namespace ui {

namespace detail {
class Node;
}

// A look at one installed view, for tests and tools: what it is, where it was laid out, what
// it shows. Valid until the screen's next update.
class ViewNode {
public:
    ViewNode() = default;
    explicit ViewNode(detail::Node* node) : node_(node) {}

    bool exists() const { return node_ != nullptr; }
    explicit operator bool() const { return exists(); }

    // "Text", "Image", "VStack", "Button", "frame", "padding", a view of your own by its type…
    std::string kind() const;
    std::optional<std::string> text() const;
    std::optional<std::string> imageName() const;
    // The id given with .id(), if any.
    std::optional<std::string> id() const;

    // The frame of the last layout, in screen points (before offsets, rotations and scales).
    Rect frame() const;
    // The frame as shown now: animated, and moved, turned and scaled by the node's own effects
    // and those around it (the bounding box).
    Rect visualFrame() const;
    Point visualCenter() const;
    // The opacity the view is drawn with (its own and its ancestors').
    double opacity() const;
    bool isEnabled() const;
    // Whether the view is in view (not under a pushed page or an unselected page).
    bool isActive() const;
    // Whether the view is leaving the screen (it or a view around it is being removed).
    bool isRemoving() const;
    const Environment& environment() const;
    // For texts: the style they are set in.
    graphics::TextStyle textStyle() const;

    ViewNode parent() const;
    std::vector<ViewNode> children() const;
    // Every node under this one (itself included) for which `match` holds, in drawing order.
    std::vector<ViewNode> findAll(const std::function<bool(const ViewNode&)>& match) const;
    // The first such node, or none.
    ViewNode find(const std::function<bool(const ViewNode&)>& match) const;
    ViewNode findText(const std::string& text) const;
    ViewNode findImage(const std::string& name) const;
    ViewNode findID(const std::string& id) const;
    ViewNode findKind(const std::string& kind) const;

    detail::Node* node() const { return node_; }
    bool operator==(const ViewNode& other) const { return node_ == other.node_; }

private:
    detail::Node* node_ = nullptr;
};

}  // namespace ui
