/*
 * LazyVGrid lays its children out in rows across a set of columns, building only the rows near
 * what an enclosing scroll view shows. The behavior keeps the built rows as the range [firstRow_,
 * endRow_). reconcile swaps the children outside that range for empty Views, so child node i still
 * corresponds to element child i. sizeThatFits and placeChildren both derive column widths from
 * the offered width and row heights from built cells, with estimates for rows that are not built.
 * After placing, placeChildren works out which rows are needed. When that range changes, it
 * reconciles again and asks the screen for another layout. Until then, the first initialRows rows
 * are built.
 */
#include <algorithm>
#include <cmath>

#include "node.hpp"
#include "ui/lazy_grid.hpp"
#include "ui/screen.hpp"
#include "ui/stacks.hpp"

namespace ui {

namespace detail {

// Yields the part of the node that an enclosing scroll view shows, or nothing when there is no
// such view. neededRows uses it to decide which rows to build.
std::optional<Rect> visibleRectInScrollView(const Node& node);

namespace {

// Rows built before the grid knows where it is shown.
constexpr std::size_t initialRows = 6;

class LazyVGridElement final : public Element {
public:
    LazyVGridElement(std::vector<GridItem> columns, std::vector<View> children, LazyVGridOptions options)
        : columns(std::move(columns)), children(std::move(children)), options(options) {}
    std::unique_ptr<Behavior> makeBehavior() const override;
    // Each non-fixed column counts toward the split of the spare width in columnWidths.
    std::vector<GridItem> columns;
    std::vector<View> children;
    LazyVGridOptions options;
};

class LazyVGridBehavior final : public Behavior {
public:
    void update(Node& node) override { reconcile(node); }

    // The reported width is the columns plus their spacing, not the proposal. The height includes
    // the estimated heights of rows that are not built.
    Size sizeThatFits(Node& node, ProposedSize proposal) override {
        const auto widths = columnWidths(node, proposal.width);
        const auto heights = rowHeights(node, widths);
        return {gridWidth(node, widths), total(node, heights)};
    }

    void placeChildren(Node& node, const LayoutContext& context) override {
        const auto& element = node.elementAs<LazyVGridElement>();
        const Rect& frame = node.frame();
        const auto widths = columnWidths(node, frame.width());
        const auto heights = rowHeights(node, widths);
        const double width = gridWidth(node, widths);
        // The vertical alignment and zero height are placeholders; only the x of the aligned grid
        // width is used.
        const double left = Alignment{element.options.alignment, VerticalAlignment::top}.place({width, 0}, frame).x;
        const double rowSpacing = element.options.spacing.value_or(defaultSpacing);

        double top = frame.minY();
        const auto cells = cellNodes(node);
        for (std::size_t row = 0; row < heights.size(); ++row) {
            double x = left;
            for (std::size_t column = 0; column < widths.size(); ++column) {
                const std::size_t index = row * widths.size() + column;
                // Cells that are not built, and indices past the last child in a partly filled
                // final row, are skipped.
                if (index < cells.size() && cells[index] && !cells[index]->isEmpty()) {
                    Node* cell = cells[index];
                    const Size size = cell->sizeThatFits({widths[column], std::nullopt});
                    const Rect slot(x, top, widths[column], heights[row]);
                    cell->place(Rect(element.columns[column].alignment.place(size, slot), size), context);
                }
                // x advances past every column even when its cell is skipped, so the columns stay
                // lined up.
                x += widths[column] + spacingAfter(element, column);
            }
            top += heights[row] + rowSpacing;
        }

        // Build the rows near what the scroll view shows, and lay out again when that changes.
        const auto [first, end] = neededRows(node, heights, frame);
        // Only a changed range reconciles and requests another layout. A later pass that finds the
        // same range does neither, which ends the cycle.
        if (first != firstRow_ || end != endRow_) {
            firstRow_ = first;
            endRow_ = end;
            // If the node was updated in the current pass, its own update transaction is used;
            // otherwise the screen's pass transaction is used.
            const bool updatedNow = node.updatePass() == node.screen().currentPass();
            const auto transaction = updatedNow ? node.updateTransaction() : node.screen().passTransaction();
            concurrency::withTransaction(transaction, [&] { withOrigin(node.origin(), [&] { reconcile(node); }); });
            node.screen().setNeedsLayout();
        }
    }

    std::string kindName() const override { return "LazyVGrid"; }

private:
    // The last column has no spacing after it. Other columns use their own spacing or
    // defaultSpacing.
    static double spacingAfter(const LazyVGridElement& element, std::size_t column) {
        if (column + 1 >= element.columns.size()) return 0;
        return element.columns[column].spacing.value_or(defaultSpacing);
    }

    std::size_t rowCount(const Node& node) const {
        const auto& element = node.elementAs<LazyVGridElement>();
        const std::size_t columns = std::max<std::size_t>(1, element.columns.size());
        // Ceiling division: 7 children in 3 columns make 3 rows. Zero columns are treated as one,
        // so there is no division by zero.
        return (element.children.size() + columns - 1) / columns;
    }

    void reconcile(Node& node) {
        const auto& element = node.elementAs<LazyVGridElement>();
        const std::size_t columns = std::max<std::size_t>(1, element.columns.size());
        // Before the first placement the scroll position is unknown, so rows [0, initialRows) are
        // built.
        if (!ranged_) {
            firstRow_ = 0;
            endRow_ = initialRows;
            ranged_ = true;
        }
        std::vector<View> views;
        views.reserve(element.children.size());
        for (std::size_t index = 0; index < element.children.size(); ++index) {
            const std::size_t row = index / columns;
            // Child i lies in row i / columns. Outside the range an empty View keeps its slot, so
            // indices stay aligned with element.children.
            views.push_back(row >= firstRow_ && row < endRow_ ? element.children[index] : View());
        }
        node.reconcileChildren(views);
    }

    // One node per child view, in order (null for a child being removed).
    static std::vector<Node*> cellNodes(const Node& node) {
        std::vector<Node*> cells;
        for (const auto& child : node.children()) {
            // Nodes that are still being removed are left out.
            if (!child->isRemoving()) cells.push_back(child.get());
        }
        return cells;
    }

    std::vector<double> columnWidths(const Node& node, std::optional<double> offered) const {
        const auto& element = node.elementAs<LazyVGridElement>();
        std::vector<double> widths(element.columns.size(), 0);
        double fixed = 0;
        std::size_t flexible = 0;
        for (std::size_t column = 0; column < element.columns.size(); ++column) {
            fixed += spacingAfter(element, column);
            if (element.columns[column].kind == GridItem::Kind::fixed) {
                widths[column] = element.columns[column].size;
                fixed += widths[column];
            } else {
                ++flexible;
            }
        }
        // An unspecified or infinite offer leaves no spare width, so flexible columns fall back to
        // their minimum size.
        const double available = offered && std::isfinite(*offered) ? std::max(0.0, *offered - fixed) : 0;
        for (std::size_t column = 0; column < element.columns.size(); ++column) {
            const GridItem& item = element.columns[column];
            if (item.kind != GridItem::Kind::flexible) continue;
            const double share = flexible ? available / static_cast<double>(flexible) : 0;
            // Example: offer 320, columns fixed 100, flexible(50...500) and flexible(50...80),
            // with spacing 8. Fixed adds up to 116, leaving 204, or 102 each. The second column
            // gets 102 and the third is clamped to 80.
            widths[column] = std::clamp(share, item.size, std::max(item.size, item.maximum));
        }
        return widths;
    }

    double gridWidth(const Node& node, const std::vector<double>& widths) const {
        const auto& element = node.elementAs<LazyVGridElement>();
        double width = 0;
        for (std::size_t column = 0; column < widths.size(); ++column) width += widths[column] + spacingAfter(element, column);
        return width;
    }

    // Built rows measure their cells; rows not built are taken to be as high as the built ones.
    std::vector<double> rowHeights(const Node& node, const std::vector<double>& widths) const {
        const std::size_t rows = rowCount(node);
        const auto cells = cellNodes(node);
        // -1 marks a row in which no cell was measured.
        std::vector<double> heights(rows, -1);
        double estimate = 0;
        for (std::size_t row = 0; row < rows; ++row) {
            for (std::size_t column = 0; column < widths.size(); ++column) {
                const std::size_t index = row * widths.size() + column;
                if (index >= cells.size() || !cells[index] || cells[index]->isEmpty()) continue;
                const double height = cells[index]->sizeThatFits({widths[column], std::nullopt}).height;
                heights[row] = std::max(heights[row], height);
            }
            // The estimate is the tallest measured row. If nothing is built, every row is
            // estimated at 0.
            if (heights[row] >= 0) estimate = std::max(estimate, heights[row]);
        }
        for (double& height : heights) {
            if (height < 0) height = estimate;
        }
        return heights;
    }

    double total(const Node& node, const std::vector<double>& heights) const {
        // The early return keeps heights.size() - 1 from wrapping around on an empty grid.
        if (heights.empty()) return 0;
        const double spacing = node.elementAs<LazyVGridElement>().options.spacing.value_or(defaultSpacing);
        double sum = spacing * static_cast<double>(heights.size() - 1);
        for (double height : heights) sum += height;
        return sum;
    }

    // The rows within a screen's height of what an enclosing scroll view shows (all rows when
    // there is none).
    std::pair<std::size_t, std::size_t> neededRows(const Node& node, const std::vector<double>& heights,
                                                   const Rect& frame) const {
        const auto visible = visibleRectInScrollView(node);
        if (!visible) return {0, heights.size()};
        // The margin is one visible height on each side. Example: visible minY 1000 and maxY 1800
        // keep rows overlapping 200 to 2600.
        const double margin = visible->height();
        const double from = visible->minY() - margin;
        const double to = visible->maxY() + margin;
        const double spacing = node.elementAs<LazyVGridElement>().options.spacing.value_or(defaultSpacing);
        std::size_t first = heights.size(), end = 0;
        double top = frame.minY();
        for (std::size_t row = 0; row < heights.size(); ++row) {
            const double bottom = top + heights[row];
            if (bottom >= from && top <= to) {
                first = std::min(first, row);
                end = row + 1;
            }
            top = bottom + spacing;
        }
        // When no row overlaps, first stays at the row count and end at 0, so no rows are built.
        if (first > end) return {0, 0};
        return {first, end};
    }

    // False until reconcile first sets the initial range.
    bool ranged_ = false;
    std::size_t firstRow_ = 0;
    std::size_t endRow_ = 0;
};

std::unique_ptr<Behavior> LazyVGridElement::makeBehavior() const { return std::make_unique<LazyVGridBehavior>(); }

}  // namespace
}  // namespace detail

View LazyVGrid(std::vector<GridItem> columns, std::vector<View> children, LazyVGridOptions options) {
    return View(std::make_shared<detail::LazyVGridElement>(std::move(columns), std::move(children), options));
}

}  // namespace ui
