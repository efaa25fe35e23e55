#pragma once

namespace graphics {

enum class LineCap { butt, round, square };
enum class LineJoin { miter, round, bevel };

// How an outline is stroked; the stroke is centred on the outline.
struct StrokeStyle {
    double lineWidth = 1;
    LineCap cap = LineCap::butt;
    LineJoin join = LineJoin::miter;
    double miterLimit = 10;
    bool operator==(const StrokeStyle&) const = default;
};

}  // namespace graphics
