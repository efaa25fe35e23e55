/*
 * Builds vector paths from moves, lines, cubic curves and closes, and answers geometric questions
 * about them. Every shape helper is built from moveTo, lineTo, curveTo and close, which record
 * elements and track the current point and the start of the figure. A drawing call made without a
 * current point starts a figure instead. Arcs and quadratic curves are stored as cubics, so a path
 * holds only the four element kinds. boundingRect measures curves exactly through their extremes,
 * and contains hands the path to cairo for a hit test.
 */
#include "graphics/path.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

#include "cairo_support.hpp"

namespace graphics {

namespace {

constexpr double pi = std::numbers::pi;
// How far a continuous corner reaches along its edges, as a fraction of the radius beyond
// the radius itself; this amount of smoothing gives the softened corners of the phone's shapes.
constexpr double cornerSmoothing = 0.6;
// Control-point distance of a cubic Bézier that follows a quarter circle.
constexpr double quarterCircleKappa = 0.5522847498307936;

// Angles run from the positive x axis toward positive y.
Point polar(Point center, double radius, double angle) {
    return {center.x + radius * std::cos(angle), center.y + radius * std::sin(angle)};
}

// A corner of a rounded rectangle, entered along direction `in` and left along `out` (unit
// vectors), with the corner point `corner`. The current point lies on the incoming edge.
void addContinuousCorner(Path& path, Point corner, Point in, Point out, double radius, double reach) {
    // Smoothing is how far reach exceeds the radius, capped at 0.6. With radius 10, reach 16 gives
    // 0.6, reach 12 gives 0.2, and reach 10 or less gives 0, which is a plain circular corner.
    const double smoothing = std::clamp(reach / radius - 1, 0.0, cornerSmoothing);
    // The circular arc shrinks as smoothing grows. At 0.6 it spans 0.4 × 90° = 36°, and the two
    // Bézier transitions take the rest.
    const double arcMeasure = (pi / 2) * (1 - smoothing);
    // Alpha is the angle left for the transition at each end of the arc; at 0.6 it is (90° − 36°)
    // / 2 = 27°.
    const double alpha = (pi / 2 - arcMeasure) / 2;
    const double beta = (pi / 4) * smoothing;
    const double tangentDistance = radius * std::tan(alpha / 2);
    const double c = tangentDistance * std::cos(beta);
    const double d = c * std::tan(beta);
    const double arcChord = std::sin(arcMeasure / 2) * radius * std::sqrt(2.0);
    // The handles share whatever length of reach is left after the arc's chord and the terms c and
    // d. The first handle sits a = 2b from the start of the transition and the second a further b,
    // with b never below zero.
    const double b = std::max(0.0, (reach - arcChord - c - d) / 3);
    const double a = 2 * b;

    // along(s, t) steps s along the incoming direction and t along the outgoing one from the
    // corner. The centre lies radius back along in and radius along out, so a top-right corner
    // puts it at (corner.x − r, corner.y + r).
    auto along = [&](double s, double t) { return corner + in * s + out * t; };
    const Point center = along(-radius, radius);
    const double inAngle = std::atan2(in.y, in.x);
    // For the top-right corner in points at angle 0, so the arc runs from −90° + α to −α about the
    // centre, leaving α at each end for the transitions.
    const double arcStart = inAngle - pi / 2 + alpha;
    const double arcEnd = inAngle - alpha;

    // A straight run first reaches the point that lies reach before the corner on the incoming
    // edge.
    path.lineTo(along(-reach, 0));
    path.curveTo(along(-reach + a, 0), along(-reach + a + b, 0), polar(center, radius, arcStart));
    path.addArc(center, radius, arcStart, arcEnd, ArcDirection::increasingAngle);
    // Mirrors the entry curve along the outgoing edge and ends reach past the corner.
    path.curveTo(along(0, reach - a - b), along(0, reach - a), along(0, reach));
}

// Widens low and high to take in the interior extremes of one coordinate of a cubic; the caller
// includes the endpoints.
void includeCurveExtremes(double p0, double p1, double p2, double p3, double& low, double& high) {
    // Roots of the derivative of the cubic, a quadratic q·t² + r·t + s.
    const double d0 = p1 - p0, d1 = p2 - p1, d2 = p3 - p2;
    // The derivative is 3(d0(1−t)² + 2d1·t(1−t) + d2·t²), which expands, after dividing by 3, to
    // these q, r and s.
    const double q = d0 - 2 * d1 + d2;
    const double r = 2 * (d1 - d0);
    const double s = d0;
    double roots[2];
    int count = 0;
    // A near-zero q leaves a linear derivative with the single root −s/r. If r is near zero too,
    // the coordinate has no interior extreme.
    if (std::abs(q) < 1e-12) {
        if (std::abs(r) > 1e-12) roots[count++] = -s / r;
    } else {
        const double discriminant = r * r - 4 * q * s;
        if (discriminant >= 0) {
            const double root = std::sqrt(discriminant);
            roots[count++] = (-r + root) / (2 * q);
            roots[count++] = (-r - root) / (2 * q);
        }
    }
    for (int i = 0; i < count; ++i) {
        const double t = roots[i];
        // Roots outside the open interval (0, 1) are off the segment or at its endpoints, which
        // are already included.
        if (t <= 0 || t >= 1) continue;
        const double u = 1 - t;
        const double value = u * u * u * p0 + 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t * p3;
        low = std::min(low, value);
        high = std::max(high, value);
    }
}

}  // namespace

Path Path::rect(const Rect& rect) {
    Path path;
    path.addRect(rect);
    return path;
}

Path Path::roundedRect(const Rect& rect, double radius, CornerStyle style) {
    Path path;
    path.addRoundedRect(rect, radius, style);
    return path;
}

Path Path::ellipse(const Rect& rect) {
    Path path;
    path.addEllipse(rect);
    return path;
}

void Path::ensureFigure(Point point) {
    // Starts a figure at the given point only when the path has no current point.
    if (!current_) moveTo(point);
}

void Path::moveTo(Point point) {
    elements_.push_back({Element::Kind::move, {point}});
    current_ = point;
    figureStart_ = point;
}

void Path::lineTo(Point point) {
    // Without a current point, a line becomes a move to its end and draws nothing.
    if (!current_) {
        moveTo(point);
        return;
    }
    elements_.push_back({Element::Kind::line, {point}});
    current_ = point;
}

void Path::curveTo(Point control1, Point control2, Point end) {
    // Without a current point, the first control point becomes the start of the figure.
    ensureFigure(control1);
    elements_.push_back({Element::Kind::curve, {control1, control2, end}});
    current_ = end;
}

void Path::quadCurveTo(Point control, Point end) {
    ensureFigure(control);
    const Point start = *current_;
    // Raises the quadratic to a cubic: each cubic control lies two thirds of the way from an
    // endpoint toward the quadratic control. Start (0,0), control (3,3) and end (6,0) give
    // controls (2,2) and (4,2).
    curveTo(start + (control - start) * (2.0 / 3), end + (control - end) * (2.0 / 3), end);
}

void Path::addArc(Point center, double radius, double startAngle, double endAngle, ArcDirection direction) {
    // Moves the end angle to the chosen side of the start, so the sign of the sweep matches the
    // direction. An end equal to the start gives a zero sweep, not a full circle.
    if (direction == ArcDirection::increasingAngle) {
        while (endAngle < startAngle) endAngle += 2 * pi;
    } else {
        while (endAngle > startAngle) endAngle -= 2 * pi;
    }
    const Point start = polar(center, radius, startAngle);
    if (!current_) {
        moveTo(start);
    } else if (std::hypot(current_->x - start.x, current_->y - start.y) > 1e-9) {
        lineTo(start);
    }
    const double sweep = endAngle - startAngle;
    // Uses one curve per quarter turn or part of one; the 1e-9 stops an exact quarter turn from
    // rounding up to two. A sweep of 3π/4 gives 2 segments of 3π/8.
    const int segments = static_cast<int>(std::ceil(std::abs(sweep) / (pi / 2) - 1e-9));
    // A zero sweep or a radius that is not positive leaves only the move or line to the start
    // point.
    if (segments == 0 || radius <= 0) return;
    const double step = sweep / segments;
    // The handle length is 4/3·tan(step/4)·r. For a quarter turn this is about 0.5523·r, the same
    // as quarterCircleKappa.
    const double k = 4.0 / 3.0 * std::tan(step / 4) * radius;
    for (int i = 0; i < segments; ++i) {
        const double from = startAngle + step * i;
        const double to = from + step;
        const Point p0 = polar(center, radius, from);
        const Point p3 = polar(center, radius, to);
        // (−sin, cos) is the tangent in the direction of increasing angle. A negative step makes k
        // negative, which flips both handles for decreasing arcs.
        const Point c1 = p0 + Point{-std::sin(from), std::cos(from)} * k;
        const Point c2 = p3 - Point{-std::sin(to), std::cos(to)} * k;
        curveTo(c1, c2, p3);
    }
}

void Path::close() {
    // A close with no figure is ignored. After a close the current point returns to the figure's
    // start, so a following line continues from there without a new move.
    if (!current_) return;
    elements_.push_back({Element::Kind::close, {}});
    current_ = figureStart_;
}

void Path::addRect(const Rect& rect) {
    moveTo({rect.minX(), rect.minY()});
    lineTo({rect.maxX(), rect.minY()});
    lineTo({rect.maxX(), rect.maxY()});
    lineTo({rect.minX(), rect.maxY()});
    close();
}

void Path::addRoundedRect(const Rect& rect, double radius, CornerStyle style) {
    const double half = std::min(rect.width(), rect.height()) / 2;
    // The radius is clamped to half the shorter side, so a 100×40 rectangle with radius 30 uses
    // 20. A rectangle with negative size has a half of zero or less and falls back to addRect.
    radius = std::clamp(radius, 0.0, std::max(half, 0.0));
    if (radius <= 0) {
        addRect(rect);
        return;
    }
    const Point topLeft{rect.minX(), rect.minY()}, topRight{rect.maxX(), rect.minY()};
    const Point bottomRight{rect.maxX(), rect.maxY()}, bottomLeft{rect.minX(), rect.maxY()};
    const Point right{1, 0}, down{0, 1}, left{-1, 0}, up{0, -1};

    if (style == CornerStyle::circular) {
        // Each arc starts where the previous straight edge ended, so addArc adds no joining line.
        moveTo({rect.minX() + radius, rect.minY()});
        lineTo({rect.maxX() - radius, rect.minY()});
        addArc({rect.maxX() - radius, rect.minY() + radius}, radius, -pi / 2, 0, ArcDirection::increasingAngle);
        lineTo({rect.maxX(), rect.maxY() - radius});
        addArc({rect.maxX() - radius, rect.maxY() - radius}, radius, 0, pi / 2, ArcDirection::increasingAngle);
        lineTo({rect.minX() + radius, rect.maxY()});
        addArc({rect.minX() + radius, rect.maxY() - radius}, radius, pi / 2, pi, ArcDirection::increasingAngle);
        lineTo({rect.minX(), rect.minY() + radius});
        addArc({rect.minX() + radius, rect.minY() + radius}, radius, pi, 3 * pi / 2, ArcDirection::increasingAngle);
        close();
        return;
    }

    // Each corner reaches 1.6 × radius along its edges, but never past half the shorter side,
    // which lowers the smoothing. Radius 20 in a 100×60 rectangle gives a reach of min(32, 30) =
    // 30, and so a smoothing of 0.5.
    const double reach = std::min((1 + cornerSmoothing) * radius, half);
    // Starts reach to the right of the top-left corner. Each corner first draws a line up to reach
    // before it, and the last corner ends reach past the top-left corner, back at this start
    // point.
    moveTo({rect.minX() + reach, rect.minY()});
    addContinuousCorner(*this, topRight, right, down, radius, reach);
    addContinuousCorner(*this, bottomRight, down, left, radius, reach);
    addContinuousCorner(*this, bottomLeft, left, up, radius, reach);
    addContinuousCorner(*this, topLeft, up, right, radius, reach);
    close();
}

void Path::addEllipse(const Rect& rect) {
    const Point c = rect.center();
    const double rx = rect.width() / 2, ry = rect.height() / 2;
    // The quarter-circle handle length is scaled along each axis to give a quarter of the ellipse.
    const double kx = rx * quarterCircleKappa, ky = ry * quarterCircleKappa;
    // Starts at the rightmost point and passes through the bottom first, in the direction of
    // increasing angle.
    moveTo({c.x + rx, c.y});
    curveTo({c.x + rx, c.y + ky}, {c.x + kx, c.y + ry}, {c.x, c.y + ry});
    curveTo({c.x - kx, c.y + ry}, {c.x - rx, c.y + ky}, {c.x - rx, c.y});
    curveTo({c.x - rx, c.y - ky}, {c.x - kx, c.y - ry}, {c.x, c.y - ry});
    curveTo({c.x + kx, c.y - ry}, {c.x + rx, c.y - ky}, {c.x + rx, c.y});
    close();
}

// Replays the elements through the builders, which keep the current point and figure start up to
// date. The builders always record a move before any line, curve or close, so the appended figures
// stay separate from this path's figures.
void Path::addPath(const Path& other) {
    for (const Element& element : other.elements_) {
        switch (element.kind) {
            case Element::Kind::move: moveTo(element.points[0]); break;
            case Element::Kind::line: lineTo(element.points[0]); break;
            case Element::Kind::curve: curveTo(element.points[0], element.points[1], element.points[2]); break;
            case Element::Kind::close: close(); break;
        }
    }
}

Path Path::transformed(const AffineTransform& transform) const {
    Path result = *this;
    for (Element& element : result.elements_) {
        // Transforms control points as well as endpoints; an affine map of the control points maps
        // the Bézier curve exactly.
        for (Point& point : element.points) point = transform.apply(point);
    }
    // The tracked points move too, so that further building continues in the transformed space.
    if (result.current_) result.current_ = transform.apply(*result.current_);
    if (result.figureStart_) result.figureStart_ = transform.apply(*result.figureStart_);
    return result;
}

Rect Path::boundingRect() const {
    bool any = false;
    double left = 0, right = 0, top = 0, bottom = 0;
    auto include = [&](Point p) {
        if (!any) {
            left = right = p.x;
            top = bottom = p.y;
            any = true;
            return;
        }
        left = std::min(left, p.x);
        right = std::max(right, p.x);
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    };
    // The first element is always a move, so current is set before any curve reads it.
    Point current;
    for (const Element& element : elements_) {
        switch (element.kind) {
            case Element::Kind::move:
            case Element::Kind::line:
                include(element.points[0]);
                current = element.points[0];
                break;
            case Element::Kind::curve: {
                const auto& [c1, c2, end] = element.points;
                include(end);
                includeCurveExtremes(current.x, c1.x, c2.x, end.x, left, right);
                includeCurveExtremes(current.y, c1.y, c2.y, end.y, top, bottom);
                current = end;
                break;
            }
            // A close adds no new point, because the line back ends at a point already included.
            case Element::Kind::close: break;
        }
    }
    // An empty path has an empty bounding rectangle.
    if (!any) return {};
    return {left, top, right - left, bottom - top};
}

bool Path::contains(Point point, FillRule rule) const {
    // The 1×1 surface only backs a context; cairo_in_fill tests the point against the path's
    // geometry, whatever the surface size.
    std::unique_ptr<cairo_surface_t, detail::SurfaceDeleter> surface(
        cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1));
    std::unique_ptr<cairo_t, detail::ContextDeleter> context(cairo_create(surface.get()));
    detail::appendPath(context.get(), *this);
    cairo_set_fill_rule(context.get(), rule == FillRule::evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    // The context keeps its identity transform, so the point is taken in the path's own
    // coordinates.
    return cairo_in_fill(context.get(), point.x, point.y);
}

}  // namespace graphics
