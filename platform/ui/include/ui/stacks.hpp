#pragma once

#include <optional>
#include <vector>

#include "ui/view.hpp"

namespace ui {

// The space between the children of a stack when none is given.
inline constexpr double defaultSpacing = 8;

struct VStackOptions {
    HorizontalAlignment alignment = HorizontalAlignment::center;
    std::optional<double> spacing{};  // default: 8; may be negative (children overlap)
};
struct HStackOptions {
    VerticalAlignment alignment = VerticalAlignment::center;
    std::optional<double> spacing{};
};

// Children one above the other. The stack offers its height to its children, least flexible
// first, each taking what it needs from an equal share of what is left; children that are
// empty take no space and no spacing.
View VStack(std::vector<View> children);
View VStack(VStackOptions options, std::vector<View> children);
// Children side by side, sharing the width the same way.
View HStack(std::vector<View> children);
View HStack(HStackOptions options, std::vector<View> children);
// Children laid over each other, back to front, each offered the stack's size and aligned in
// it; the stack is as large as its largest child.
View ZStack(std::vector<View> children);
View ZStack(Alignment alignment, std::vector<View> children);

// Flexible space: in a stack it grows along the stack's axis, no shorter than `minLength`
// (default 8); elsewhere it takes what it is offered.
View Spacer(std::optional<double> minLength = std::nullopt);

}  // namespace ui
