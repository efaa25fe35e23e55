#pragma once

#include <optional>
#include <vector>

#include "ui/view.hpp"

namespace ui {

// One column of a grid: a fixed width or a flexible share of the width left, followed by
// `spacing` (8 when absent) before the next column.
struct GridItem {
    enum class Kind { fixed, flexible };
    Kind kind = Kind::flexible;
    double size = 10;                   // fixed: the width; flexible: the minimum
    double maximum = infinity;          // flexible
    std::optional<double> spacing{};
    Alignment alignment = Alignment::center;

    static GridItem fixed(double width, std::optional<double> spacing = std::nullopt) {
        return {Kind::fixed, width, width, spacing};
    }
    static GridItem flexible(double minimum = 10, double maximum = infinity, std::optional<double> spacing = std::nullopt) {
        return {Kind::flexible, minimum, maximum, spacing};
    }
};

struct LazyVGridOptions {
    HorizontalAlignment alignment = HorizontalAlignment::center;
    std::optional<double> spacing{};  // between rows; 8 when absent
};

// The children row by row in the given columns; the grid is as wide as its columns and is
// placed in the width it is offered by its alignment. Rows whose cells lie far outside the
// visible part of an enclosing scroll view are not built until they come near it.
View LazyVGrid(std::vector<GridItem> columns, std::vector<View> children, LazyVGridOptions options = {});

}  // namespace ui
