"""Path data of the small shapes every picture shares: paws, hearts, stars, drops, notes,
marks and the white glyphs of the buttons. Each function returns SVG markup or path data
centred on (cx, cy) at a given size, so the same heart or paw looks alike everywhere.
"""

import math

from svg import (INK, WHITE, circle, ellipse, group, num, path, points, polar,
                 translate)


def paw(cx, cy, size, fill=WHITE, opacity=None, rotate=0):
    """A paw print about `size` wide: one pad and four toes."""
    s = size / 60
    shapes = [
        ellipse(0, 12, 20, 16.5),
        ellipse(-21, -10, 8.5, 10.5, transform="rotate(-18 -21 -10)"),
        ellipse(-7.5, -22, 8.5, 11),
        ellipse(7.5, -22, 8.5, 11),
        ellipse(21, -10, 8.5, 10.5, transform="rotate(18 21 -10)"),
    ]
    return group(shapes, transform=translate(cx, cy, s, rotate), fill=fill,
                 fill_opacity=None if opacity is None else float(opacity))


def heart_d(cx, cy, size):
    """A heart `size` wide, its middle at (cx, cy)."""
    s = size / 2
    return (f"M{num(cx)} {num(cy + 0.85 * s)} "
            f"C{num(cx - 0.35 * s)} {num(cy + 0.55 * s)} {num(cx - s)} {num(cy + 0.1 * s)} "
            f"{num(cx - s)} {num(cy - 0.35 * s)} "
            f"C{num(cx - s)} {num(cy - 0.85 * s)} {num(cx - 0.3 * s)} {num(cy - 1.0 * s)} "
            f"{num(cx)} {num(cy - 0.5 * s)} "
            f"C{num(cx + 0.3 * s)} {num(cy - 1.0 * s)} {num(cx + s)} {num(cy - 0.85 * s)} "
            f"{num(cx + s)} {num(cy - 0.35 * s)} "
            f"C{num(cx + s)} {num(cy + 0.1 * s)} {num(cx + 0.35 * s)} {num(cy + 0.55 * s)} "
            f"{num(cx)} {num(cy + 0.85 * s)} Z")


def heart(cx, cy, size, fill="#ff4f8b", outline=None, width=None, shine=True):
    items = [path(heart_d(cx, cy, size), fill=fill, stroke=outline,
                  stroke_width=None if width is None else float(width), stroke_linejoin="round")]
    if shine:
        items.append(ellipse(cx - size * 0.24, cy - size * 0.22, size * 0.1, size * 0.07,
                             fill=WHITE, fill_opacity=0.8,
                             transform=f"rotate(-35 {num(cx - size * 0.24)} {num(cy - size * 0.22)})"))
    return group(items)


def star_d(cx, cy, outer, inner=None, tips=5, turn=-90):
    inner = inner if inner is not None else outer * 0.48
    corners = []
    for i in range(tips * 2):
        radius = outer if i % 2 == 0 else inner
        corners.append(polar(cx, cy, radius, turn + i * 180 / tips))
    return "M" + " L".join(points(p) for p in corners) + " Z"


def sparkle_d(cx, cy, size):
    """A four-pointed twinkle `size` tall."""
    r = size / 2
    k = r * 0.18
    return (f"M{num(cx)} {num(cy - r)} Q{num(cx + k)} {num(cy - k)} {num(cx + r)} {num(cy)} "
            f"Q{num(cx + k)} {num(cy + k)} {num(cx)} {num(cy + r)} "
            f"Q{num(cx - k)} {num(cy + k)} {num(cx - r)} {num(cy)} "
            f"Q{num(cx - k)} {num(cy - k)} {num(cx)} {num(cy - r)} Z")


def sparkle(cx, cy, size, fill=WHITE, opacity=None):
    return path(sparkle_d(cx, cy, size), fill=fill,
                fill_opacity=None if opacity is None else float(opacity))


def drop_d(cx, cy, size):
    """A drop `size` tall pointing up, its round part centred below (cx, cy)."""
    r = size * 0.32
    top = cy - size / 2
    bottom_cy = cy + size / 2 - r
    return (f"M{num(cx)} {num(top)} "
            f"C{num(cx + r * 0.4)} {num(top + size * 0.25)} {num(cx + r)} {num(bottom_cy - r * 0.5)} "
            f"{num(cx + r)} {num(bottom_cy)} "
            f"A{num(r)} {num(r)} 0 0 1 {num(cx - r)} {num(bottom_cy)} "
            f"C{num(cx - r)} {num(bottom_cy - r * 0.5)} {num(cx - r * 0.4)} {num(top + size * 0.25)} "
            f"{num(cx)} {num(top)} Z")


def drop(cx, cy, size, fill="#7fd0ff", outline=None, width=None):
    r = size * 0.32
    return group([
        path(drop_d(cx, cy, size), fill=fill, stroke=outline,
             stroke_width=None if width is None else float(width), stroke_linejoin="round"),
        ellipse(cx - r * 0.35, cy + size / 2 - r * 1.05, r * 0.22, r * 0.32, fill=WHITE,
                fill_opacity=0.85),
    ])


def note(cx, cy, size, fill=INK, double=False):
    """A music note `size` tall; the head's middle is at the bottom-left."""
    s = size / 40
    if double:
        shape = ("M-12 12 m-7 0 a7 5.5 -20 1 0 14 0 a7 5.5 -20 1 0 -14 0 Z "
                 "M16 6 m-7 0 a7 5.5 -20 1 0 14 0 a7 5.5 -20 1 0 -14 0 Z "
                 "M-6 11 L-6 -18 L22 -24 L22 5 L18.5 5 L18.5 -14 L-2.5 -9.5 L-2.5 11 Z")
    else:
        shape = ("M-4 12 m-8 0 a8 6 -20 1 0 16 0 a8 6 -20 1 0 -16 0 Z "
                 "M1.5 11 L1.5 -20 Q8 -12 16 -12 Q18 -4 12 2 Q14 -6 5 -8 L5 11 Z")
    return path(shape, fill=fill, transform=translate(cx, cy, s))


def question_mark(cx, cy, size, colour=WHITE, width=None):
    """A question mark `size` tall drawn as a stroke and a dot."""
    s = size / 40
    w = width if width is not None else 6.5
    return group([
        path("M-9 -9 Q-9 -20 0 -20 Q10 -20 10 -11 Q10 -4 3 -1 Q0 1 0 6",
             fill="none", stroke=colour, stroke_width=float(w), stroke_linecap="round",
             stroke_linejoin="round"),
        circle(0, 16, w * 0.62, fill=colour),
    ], transform=translate(cx, cy, s))


def exclamation(cx, cy, size, colour=WHITE, width=None):
    s = size / 40
    w = width if width is not None else 7
    return group([
        path("M0 -18 L0 5", fill="none", stroke=colour, stroke_width=float(w),
             stroke_linecap="round"),
        circle(0, 16, w * 0.62, fill=colour),
    ], transform=translate(cx, cy, s))


def zed_d(x, y, size):
    """A letter Z `size` tall, top-left at (x, y), as a stroke path."""
    w = size * 0.8
    return f"M{num(x)} {num(y)} L{num(x + w)} {num(y)} L{num(x)} {num(y + size)} L{num(x + w)} {num(y + size)}"


# White glyphs of the buttons, drawn in a 40 × 40 box centred on (0, 0).

def glyph_mic(fill=WHITE):
    return group([
        path("M-7 -10 A7 7 0 0 1 7 -10 L7 1 A7 7 0 0 1 -7 1 Z", fill=fill),
        path("M-12 -1 Q-12 12 0 12 Q12 12 12 -1", fill="none", stroke=fill, stroke_width=3.5,
             stroke_linecap="round"),
        path("M0 12 L0 18 M-6 18 L6 18", fill="none", stroke=fill, stroke_width=3.5,
             stroke_linecap="round"),
    ])


def glyph_camera(fill=WHITE, cut=None):
    """A camera; `cut` is the colour of the face it sits on, used to punch the lens."""
    items = [
        path("M-17 -8 Q-17 -12 -13 -12 L-8 -12 L-5 -16 L5 -16 L8 -12 L13 -12 Q17 -12 17 -8 "
             "L17 10 Q17 14 13 14 L-13 14 Q-17 14 -17 10 Z", fill=fill),
        circle(0, 1, 8, fill=cut or "#000000"),
        circle(0, 1, 4.5, fill=fill),
    ]
    return group(items)


def glyph_refresh(fill=WHITE):
    """Two arrows chasing each other round a circle."""
    return group([
        path("M-13 -2 A13 13 0 0 1 10 -8", fill="none", stroke=fill, stroke_width=4,
             stroke_linecap="round"),
        path("M13 2 A13 13 0 0 1 -10 8", fill="none", stroke=fill, stroke_width=4,
             stroke_linecap="round"),
        path("M6 -14 L15 -10 L10 -1 Z", fill=fill, stroke=fill, stroke_width=2,
             stroke_linejoin="round"),
        path("M-6 14 L-15 10 L-10 1 Z", fill=fill, stroke=fill, stroke_width=2,
             stroke_linejoin="round"),
    ])


def circular_arrow(radius, start, sweep, fill=WHITE, width=4.2, head=6.5):
    """An arc turning clockwise on screen from `start` through `sweep` degrees, with an
    arrowhead at its end."""
    end = start + sweep
    x0, y0 = polar(0, 0, radius, start)
    x1, y1 = polar(0, 0, radius, end)
    large = 1 if sweep > 180 else 0
    a = math.radians(end)
    tx, ty = -math.sin(a), math.cos(a)      # the direction of travel
    nx, ny = math.cos(a), math.sin(a)       # outwards
    tip = (x1 + tx * head, y1 + ty * head)
    left = (x1 + nx * head - tx * head * 0.3, y1 + ny * head - ty * head * 0.3)
    right = (x1 - nx * head - tx * head * 0.3, y1 - ny * head - ty * head * 0.3)
    return group([
        path(f"M{num(x0)} {num(y0)} A{num(radius)} {num(radius)} 0 {large} 1 {num(x1)} {num(y1)}",
             fill="none", stroke=fill, stroke_width=float(width), stroke_linecap="round"),
        path(f"M{points(tip)} L{points(left)} L{points(right)} Z", fill=fill, stroke=fill,
             stroke_width=2, stroke_linejoin="round"),
    ])


def glyph_retry(fill=WHITE):
    """An arrow circling back anticlockwise round a small play sign: play it again."""
    return group([
        group([circular_arrow(14, -20, 270, fill=fill)], transform="scale(-1 1)"),
        path("M-3.5 -6 L6 0 L-3.5 6 Z", fill=fill, stroke=fill, stroke_width=2.5,
             stroke_linejoin="round"),
    ])


def glyph_back_arrow(fill=WHITE):
    return path("M6 -13 L-7 0 L6 13 M-7 0 L14 0", fill="none", stroke=fill, stroke_width=4.5,
                stroke_linecap="round", stroke_linejoin="round")


def glyph_chevron(fill=WHITE):
    return path("M5 -11 L-6 0 L5 11", fill="none", stroke=fill, stroke_width=4.5,
                stroke_linecap="round", stroke_linejoin="round")


def glyph_share(fill=WHITE):
    """An arrow leaving a tray."""
    return group([
        path("M-8 -4 L-13 -4 L-13 15 L13 15 L13 -4 L8 -4", fill="none", stroke=fill,
             stroke_width=4, stroke_linecap="round", stroke_linejoin="round"),
        path("M0 6 L0 -16 M-7 -9 L0 -16 L7 -9", fill="none", stroke=fill, stroke_width=4,
             stroke_linecap="round", stroke_linejoin="round"),
    ])


def glyph_play(fill=WHITE):
    return path("M-6 -12 Q-6 -15 -3 -13.4 L12 -2.6 Q14.5 0 12 2.6 L-3 13.4 Q-6 15 -6 12 Z",
                fill=fill, stroke=fill, stroke_width=2, stroke_linejoin="round")


def glyph_stop(fill=WHITE):
    return path("M-9 -11 L9 -11 Q11 -11 11 -9 L11 9 Q11 11 9 11 L-9 11 Q-11 11 -11 9 "
                "L-11 -9 Q-11 -11 -9 -11 Z", fill=fill)


def glyph_close(fill=WHITE, width=4.5):
    return path("M-8 -8 L8 8 M8 -8 L-8 8", fill="none", stroke=fill, stroke_width=float(width),
                stroke_linecap="round")


def glyph_gear(fill=WHITE, hole=None):
    """A gear with eight rounded teeth and a round hole in the colour `hole`."""
    teeth = 8
    outer, inner = 16, 11.5
    corners = []
    for i in range(teeth):
        centre = i * 360 / teeth
        for offset, radius in ((-14, inner), (-8, outer), (8, outer), (14, inner)):
            corners.append(polar(0, 0, radius, centre + offset))
    d = "M" + " L".join(points(p) for p in corners) + " Z"
    return group([
        path(d, fill=fill, stroke=fill, stroke_width=2.5, stroke_linejoin="round"),
        circle(0, 0, 5.2, fill=hole or "#000000"),
    ])


def glyph_swap(fill=WHITE):
    """Two arrows pointing away from each other: the direction switch's knob."""
    return group([
        path("M-4 -5 L12 -5 M7 -10 L12 -5 L7 0", fill="none", stroke=fill, stroke_width=3.2,
             stroke_linecap="round", stroke_linejoin="round"),
        path("M4 5 L-12 5 M-7 0 L-12 5 L-7 10", fill="none", stroke=fill, stroke_width=3.2,
             stroke_linecap="round", stroke_linejoin="round"),
    ])


def glyph_speech(fill=WHITE, cut=None):
    """A speech bubble with sound lines inside."""
    return group([
        path("M-15 -12 Q-15 -15 -12 -15 L12 -15 Q15 -15 15 -12 L15 5 Q15 8 12 8 L-2 8 "
             "L-10 15 L-9 8 L-12 8 Q-15 8 -15 5 Z", fill=fill, stroke=fill, stroke_width=2,
             stroke_linejoin="round"),
        path("M-8 -4 L-8 -2 M-3 -8 L-3 2 M2 -6 L2 0 M7 -9 L7 3", fill="none",
             stroke=cut or "#000000", stroke_width=3, stroke_linecap="round"),
    ])


def glyph_message(fill=WHITE, cut=None):
    """A round speech bubble with three dots."""
    return group([
        path("M0 -14 C10 -14 17 -8 17 -1 C17 6 10 12 0 12 C-3 12 -5 11.6 -7 11 L-15 15 "
             "L-12.5 8 C-15.5 5.5 -17 2.5 -17 -1 C-17 -8 -10 -14 0 -14 Z", fill=fill),
        circle(-7, -1, 2.4, fill=cut or "#000000"),
        circle(0, -1, 2.4, fill=cut or "#000000"),
        circle(7, -1, 2.4, fill=cut or "#000000"),
    ])


def glyph_star(fill=WHITE):
    return path(star_d(0, 1, 17, 8), fill=fill, stroke=fill, stroke_width=3,
                stroke_linejoin="round")


def glyph_question(fill=WHITE):
    return question_mark(0, -1, 34, colour=fill, width=6)


def glyph_slash(colour, cut):
    """A strike-through for a switched-off glyph, with a gap in the colour `cut`."""
    return group([
        path("M-16 -16 L16 16", stroke=cut, stroke_width=8, stroke_linecap="round"),
        path("M-16 -16 L16 16", stroke=colour, stroke_width=4, stroke_linecap="round"),
    ])


def waves(cx, cy, size, colour=WHITE, side=1, width=3.5, count=2):
    """Sound waves: arcs that open to the right (side 1) or left (side -1)."""
    items = []
    for i in range(count):
        r = size * (0.3 + 0.35 * i)
        x0, y0 = polar(0, 0, r, -40)
        x1, y1 = polar(0, 0, r, 40)
        items.append(path(f"M{num(x0)} {num(y0)} A{num(r)} {num(r)} 0 0 1 {num(x1)} {num(y1)}",
                          fill="none", stroke=colour, stroke_width=float(width),
                          stroke_linecap="round"))
    return group(items, transform=f"translate({num(cx)} {num(cy)}) scale({side} 1)")


def ray_wedges(cx, cy, radius, count, width_degrees, turn=0):
    """Sun rays: `count` wedges from the centre out to `radius`."""
    d = []
    for i in range(count):
        a = turn + i * 360 / count
        p0 = polar(cx, cy, radius, a - width_degrees / 2)
        p1 = polar(cx, cy, radius, a + width_degrees / 2)
        d.append(f"M{num(cx)} {num(cy)} L{points(p0)} A{num(radius)} {num(radius)} 0 0 1 "
                 f"{points(p1)} Z")
    return " ".join(d)


def burst_lines(cx, cy, inner, outer, count, turn=0, skip=()):
    d = []
    for i in range(count):
        if i in skip:
            continue
        a = turn + i * 360 / count
        p0 = polar(cx, cy, inner, a)
        p1 = polar(cx, cy, outer, a)
        d.append(f"M{points(p0)} L{points(p1)}")
    return " ".join(d)


def wobble_circle_d(cx, cy, r, bumps, depth):
    """A cloud-like outline: a circle with `bumps` rounded bulges."""
    d = []
    for i in range(bumps):
        a0 = i * 360 / bumps
        a1 = (i + 1) * 360 / bumps
        p0 = polar(cx, cy, r, a0)
        p1 = polar(cx, cy, r, a1)
        c = polar(cx, cy, r + depth * 2, (a0 + a1) / 2)
        if i == 0:
            d.append(f"M{points(p0)}")
        d.append(f"Q{points(c)} {points(p1)}")
    return " ".join(d) + " Z"


def cloud_d(cx, cy, w, h):
    """A cartoon cloud `w` wide and `h` high centred on (cx, cy)."""
    s = w / 100
    return (f"M{num(cx - 38 * s)} {num(cy + h / 2)} "
            f"A{num(16 * s)} {num(16 * s)} 0 0 1 {num(cx - 40 * s)} {num(cy - 2 * s)} "
            f"A{num(20 * s)} {num(20 * s)} 0 0 1 {num(cx - 8 * s)} {num(cy - h / 2 + 4 * s)} "
            f"A{num(22 * s)} {num(22 * s)} 0 0 1 {num(cx + 30 * s)} {num(cy - 4 * s)} "
            f"A{num(16 * s)} {num(16 * s)} 0 0 1 {num(cx + 38 * s)} {num(cy + h / 2)} Z")


def fan(count, spread):
    """Evenly spaced angles over `spread` degrees, centred on 0."""
    if count == 1:
        return [0.0]
    return [-spread / 2 + i * spread / (count - 1) for i in range(count)]

