#pragma once

#include "node.hpp"

namespace ui::detail {

// A behaviour that takes taps (buttons, tap gestures).
class TapHandler {
public:
    virtual ~TapHandler() = default;
    // Whether a tap that lands in the node's content goes to this node.
    virtual bool takesTaps(const Node& node) const = 0;
    virtual void setPressed(Node&, bool) {}
    virtual void tapped(Node& node) = 0;
};

// A behaviour that follows drags (scroll views, pagers).
class DragHandler {
public:
    virtual ~DragHandler() = default;
    // Whether a drag that began with this movement is the node's.
    virtual bool takesDrag(const Node& node, Point translation) const = 0;
    virtual void dragChanged(Node& node, Point translation) = 0;
    virtual void dragEnded(Node& node, Point translation) = 0;
    // A wheel turn over the node: whether it moved anything.
    virtual bool scrollBy(Node&, double, double) { return false; }
};

// A behaviour that answers the Escape key (onExitCommand).
class ExitCommandHandler {
public:
    virtual ~ExitCommandHandler() = default;
    virtual void exitCommand(Node& node) = 0;
};

// A behaviour that can hold the keyboard focus.
class FocusHandler {
public:
    virtual ~FocusHandler() = default;
    virtual bool isFocused(const Node& node) const = 0;
    virtual void setFocused(Node& node, bool focused) = 0;
};

}  // namespace ui::detail
