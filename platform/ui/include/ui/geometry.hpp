#pragma once

#include <cstdint>
#include <limits>
#include <optional>

#include "graphics/geometry.hpp"
#include "graphics/paint.hpp"

namespace ui {

using graphics::AffineTransform;
using graphics::EdgeInsets;
using graphics::Point;
using graphics::Rect;
using graphics::Size;
using graphics::UnitPoint;

// For frames that take all the space they are offered: .frame({.maxWidth = ui::infinity}).
inline constexpr double infinity = std::numeric_limits<double>::infinity();

enum class HorizontalAlignment { leading, center, trailing };
enum class VerticalAlignment { top, center, bottom };

// Where a child sits inside a larger frame.
struct Alignment {
    HorizontalAlignment horizontal = HorizontalAlignment::center;
    VerticalAlignment vertical = VerticalAlignment::center;

    static const Alignment center;
    static const Alignment top;
    static const Alignment bottom;
    static const Alignment leading;
    static const Alignment trailing;
    static const Alignment topLeading;
    static const Alignment topTrailing;
    static const Alignment bottomLeading;
    static const Alignment bottomTrailing;

    // The origin of a child of `size` aligned in `container`.
    Point place(Size size, const Rect& container) const;
    bool operator==(const Alignment&) const = default;
};

inline const Alignment Alignment::center{HorizontalAlignment::center, VerticalAlignment::center};
inline const Alignment Alignment::top{HorizontalAlignment::center, VerticalAlignment::top};
inline const Alignment Alignment::bottom{HorizontalAlignment::center, VerticalAlignment::bottom};
inline const Alignment Alignment::leading{HorizontalAlignment::leading, VerticalAlignment::center};
inline const Alignment Alignment::trailing{HorizontalAlignment::trailing, VerticalAlignment::center};
inline const Alignment Alignment::topLeading{HorizontalAlignment::leading, VerticalAlignment::top};
inline const Alignment Alignment::topTrailing{HorizontalAlignment::trailing, VerticalAlignment::top};
inline const Alignment Alignment::bottomLeading{HorizontalAlignment::leading, VerticalAlignment::bottom};
inline const Alignment Alignment::bottomTrailing{HorizontalAlignment::trailing, VerticalAlignment::bottom};

enum class Edge { top, leading, bottom, trailing };

// A set of edges.
class Edges {
public:
    constexpr Edges() = default;
    constexpr Edges(Edge edge) : bits_(bit(edge)) {}  // NOLINT: an edge is a set of one

    static constexpr Edges all() { return Edges(0b1111); }
    static constexpr Edges none() { return Edges(0); }
    static constexpr Edges horizontal() { return Edges(bit(Edge::leading) | bit(Edge::trailing)); }
    static constexpr Edges vertical() { return Edges(bit(Edge::top) | bit(Edge::bottom)); }

    constexpr bool contains(Edge edge) const { return (bits_ & bit(edge)) != 0; }
    constexpr Edges operator|(Edges other) const { return Edges(bits_ | other.bits_); }
    constexpr bool operator==(const Edges&) const = default;

private:
    constexpr explicit Edges(std::uint8_t bits) : bits_(bits) {}
    static constexpr std::uint8_t bit(Edge edge) { return static_cast<std::uint8_t>(1u << static_cast<int>(edge)); }
    std::uint8_t bits_ = 0;
};

enum class Axis { horizontal, vertical };

// How a picture or a shape with an aspect ratio meets a frame: all of it inside (fit), or
// covering the frame (fill).
enum class ContentMode { fit, fill };

struct Angle {
    double radians = 0;
    static Angle degrees(double degrees) { return {graphics::degreesToRadians(degrees)}; }
    static Angle zero() { return {}; }
    bool operator==(const Angle&) const = default;
};

// What a parent offers a child: a width and a height, each a number of points (possibly
// infinite: take what you need, up to any size) or absent (your ideal size).
struct ProposedSize {
    std::optional<double> width{};
    std::optional<double> height{};

    static ProposedSize unspecified() { return {}; }
    static ProposedSize infinite() { return {infinity, infinity}; }
    static ProposedSize exactly(Size size) { return {size.width, size.height}; }
    // Absent dimensions take `fallback`'s.
    Size replacingUnspecified(Size fallback) const {
        return {width.value_or(fallback.width), height.value_or(fallback.height)};
    }
    bool operator==(const ProposedSize&) const = default;
};

}  // namespace ui
