"""The app's cats: one head drawn in a 200 × 200 box, with a fur, a face and the little props
that tell each mood apart. The sound board's pictures, the avatars and the other screens'
cats all come from here, so every cat in the app has the same ears, eyes and outline.
"""

from dataclasses import dataclass, field

import shapes
from svg import (GOLD, GOLD_DEEP, INK, PINK, PURPLE, RED, TEAR, WHITE, circle, ellipse, group,
                 num, path, translate)


@dataclass(frozen=True)
class Fur:
    light: str
    dark: str
    line: str
    stripe: str
    muzzle: str
    tabby: bool = True


FURS = {
    "orange": Fur("#ffc27a", "#f28a3c", "#7a3d14", "#d9682a", "#fff3e3"),
    "cream": Fur("#fff6e6", "#f5d3a4", "#8a5a2b", "#e9b57a", "#ffffff", tabby=False),
    "grey": Fur("#e2def5", "#a9a2d6", "#433a78", "#8c84c2", "#fbfaff"),
    "lilac": Fur("#e4ccff", "#b287f7", "#4a2a8a", "#9466e6", "#fbf5ff", tabby=False),
    "pink": Fur("#ffd3e6", "#ff94c2", "#8a2a5a", "#f2719f", "#fff6fa", tabby=False),
    "blue": Fur("#cdeaff", "#7fc4fb", "#1f4d8a", "#5aa6ea", "#f6fbff"),
}

EAR_INSIDE = "#ff9fce"
NOSE = "#ff6fa5"
BLUSH = "#ff7fb8"
MOUTH_INSIDE = "#7a2747"
TONGUE = "#ff7fa8"

# Where the face sits in the 200 × 200 box.
EYE_Y = 112
EYE_X = (72, 128)
MOUTH_TOP = 138


@dataclass(frozen=True)
class Face:
    """A mood: eyes, mouth, brows, ear pose, head tilt and the props around the head."""
    fur: str = "orange"
    eyes: str = "open"
    mouth: str = "w"
    brows: str = ""
    ears: float = 0           # degrees each ear turns outwards (flattened ears)
    tilt: float = 0           # degrees the whole head turns
    blush: bool = True
    props: tuple = field(default_factory=tuple)


# ---------------------------------------------------------------------------------------------
# Eyes

def _eye_open(ex, ey, rx=11, ry=14, shine=4.5):
    return [
        ellipse(ex, ey, rx, ry, fill=INK),
        circle(ex + rx * 0.35, ey - ry * 0.38, shine, fill=WHITE),
        circle(ex - rx * 0.3, ey + ry * 0.45, shine * 0.45, fill=TEAR),
    ]


def _eyes(kind, line):
    items = []
    for side, ex in ((-1, EYE_X[0]), (1, EYE_X[1])):
        ey = EYE_Y
        if kind == "open":
            items += _eye_open(ex, ey)
        elif kind == "wide":
            items += _eye_open(ex, ey, 14, 17, 6)
        elif kind == "kitten":
            items += _eye_open(ex, ey + 2, 15, 18, 6.5)
            items.append(circle(ex - 4, ey - 6, 2.5, fill=WHITE))
        elif kind == "happy":
            items.append(path(f"M{ex - 12} {ey + 4} Q{ex} {ey - 12} {ex + 12} {ey + 4}",
                              fill="none", stroke=INK, stroke_width=5.5, stroke_linecap="round"))
        elif kind == "closed":
            items.append(path(f"M{ex - 12} {ey - 1} Q{ex} {ey + 10} {ex + 12} {ey - 1}",
                              fill="none", stroke=INK, stroke_width=5, stroke_linecap="round"))
        elif kind == "squint":
            d = (f"M{ex - 9 * side} {ey - 9} L{ex + 8 * side} {ey} L{ex - 9 * side} {ey + 9}")
            items.append(path(d, fill="none", stroke=INK, stroke_width=5.5, stroke_linecap="round",
                              stroke_linejoin="round"))
        elif kind == "half":
            items.append(path(f"M{ex - 12} {ey} A12 13 0 0 0 {ex + 12} {ey} Z", fill=INK))
            items.append(circle(ex + 4, ey + 4, 3, fill=WHITE))
            items.append(path(f"M{ex - 14} {ey} L{ex + 14} {ey}", stroke=line, stroke_width=4.5,
                              stroke_linecap="round"))
        elif kind == "hearts":
            items.append(shapes.heart(ex, ey, 30, fill="#ff4f8b", outline=line, width=2.5))
        elif kind == "stars":
            items.append(path(shapes.star_d(ex, ey + 1, 15, 7.5), fill=GOLD, stroke=GOLD_DEEP,
                              stroke_width=3, stroke_linejoin="round"))
        elif kind == "scared":
            items += [ellipse(ex, ey, 13, 16, fill=WHITE, stroke=line, stroke_width=3.5),
                      circle(ex + side * -1, ey + 2, 5, fill=INK),
                      circle(ex + 1, ey, 1.6, fill=WHITE)]
        elif kind == "teary":
            items += _eye_open(ex, ey, 12, 15, 5.5)
            items.append(path(f"M{ex - 11} {ey + 10} Q{ex} {ey + 16} {ex + 11} {ey + 10}",
                              fill="none", stroke=TEAR, stroke_width=3.5, stroke_linecap="round"))
        elif kind == "wink":
            if side < 0:
                items += _eye_open(ex, ey)
            else:
                items.append(path(f"M{ex - 12} {ey + 3} Q{ex} {ey - 11} {ex + 12} {ey + 3}",
                                  fill="none", stroke=INK, stroke_width=5.5,
                                  stroke_linecap="round"))
        elif kind == "tight":
            d = (f"M{ex - 11 * side} {ey - 6} L{ex + 9 * side} {ey + 1} "
                 f"L{ex - 11 * side} {ey + 6}")
            items.append(path(d, fill="none", stroke=INK, stroke_width=5, stroke_linecap="round",
                              stroke_linejoin="round"))
        else:
            raise ValueError(f"unknown eyes {kind}")
    return items


def _brows(kind, line):
    if not kind:
        return []
    (lx, rx), y = EYE_X, EYE_Y
    shapes_by_kind = {
        # inner ends down: cross
        "angry": f"M{lx - 14} {y - 24} L{lx + 10} {y - 15} M{rx + 14} {y - 24} L{rx - 10} {y - 15}",
        # inner ends up: worried
        "worried": f"M{lx - 12} {y - 16} L{lx + 9} {y - 25} M{rx + 12} {y - 16} L{rx - 9} {y - 25}",
        # one brow raised
        "raised": f"M{lx - 12} {y - 20} L{lx + 10} {y - 20} M{rx - 12} {y - 25} Q{rx} {y - 35} {rx + 12} {y - 27}",
        # low and flat: unimpressed
        "flat": f"M{lx - 13} {y - 14} L{lx + 11} {y - 12} M{rx + 13} {y - 14} L{rx - 11} {y - 12}",
        # lifted arcs: delighted or proud
        "up": f"M{lx - 11} {y - 24} Q{lx} {y - 31} {lx + 11} {y - 24} M{rx - 11} {y - 24} Q{rx} {y - 31} {rx + 11} {y - 24}",
    }
    return [path(shapes_by_kind[kind], fill="none", stroke=line, stroke_width=5,
                 stroke_linecap="round")]


# ---------------------------------------------------------------------------------------------
# Mouths, hung below the nose at (100, MOUTH_TOP)

def _mouth(kind, line, doc):
    y = MOUTH_TOP
    stroke = {"fill": "none", "stroke": line, "stroke_width": 4, "stroke_linecap": "round",
              "stroke_linejoin": "round"}
    w_smile = f"M100 {y} L100 {y + 5} M86 {y + 4} Q93 {y + 13} 100 {y + 5} Q107 {y + 13} 114 {y + 4}"

    def opening(d, tongue=None, fangs=False):
        clip = doc.clip(path(d))
        items = [path(d, fill=MOUTH_INSIDE)]
        if tongue:
            items.append(group([ellipse(*tongue, fill=TONGUE)], clip_path=clip))
        if fangs:
            items.append(path(f"M88 {y + 6} L91 {y + 15} L94 {y + 7} Z M106 {y + 7} L109 {y + 15} "
                              f"L112 {y + 6} Z", fill=WHITE))
        items.append(path(d, **stroke))
        return items

    if kind == "w":
        return [path(w_smile, **stroke)]
    if kind == "grin":
        return opening(f"M84 {y + 4} Q100 {y + 30} 116 {y + 4} Q100 {y + 10} 84 {y + 4} Z",
                       tongue=(100, y + 24, 9, 7))
    if kind == "o":
        return opening(f"M100 {y + 5} m-8 8 a8 10 0 1 0 16 0 a8 10 0 1 0 -16 0 Z",
                       tongue=(100, y + 22, 6, 4))
    if kind == "small_o":
        return opening(f"M100 {y + 6} m-5 5 a5 6 0 1 0 10 0 a5 6 0 1 0 -10 0 Z")
    if kind == "yowl":
        return opening(f"M100 {y + 3} m-14 14 a14 17 0 1 0 28 0 a14 17 0 1 0 -28 0 Z",
                       tongue=(100, y + 31, 10, 7), fangs=True)
    if kind == "frown":
        return [path(f"M100 {y} L100 {y + 5} M86 {y + 14} Q100 {y + 3} 114 {y + 14}", **stroke)]
    if kind == "pout":
        return [path(f"M100 {y} L100 {y + 6} M90 {y + 12} Q100 {y + 6} 110 {y + 12}", **stroke)]
    if kind == "flat":
        return [path(f"M100 {y} L100 {y + 8} M90 {y + 11} L110 {y + 11}", **stroke)]
    if kind == "smirk":
        return [path(f"M100 {y} L100 {y + 5} M88 {y + 6} Q100 {y + 14} 116 {y + 1}", **stroke)]
    if kind == "teeth":
        return opening(f"M80 {y + 6} Q100 {y + 2} 120 {y + 6} Q118 {y + 28} 100 {y + 28} "
                       f"Q82 {y + 28} 80 {y + 6} Z", tongue=(100, y + 28, 12, 7), fangs=True)
    if kind == "tongue":
        return [path(f"M94 {y + 8} Q93 {y + 24} 100 {y + 24} Q107 {y + 24} 106 {y + 8} Z",
                     fill=TONGUE, stroke=line, stroke_width=3, stroke_linejoin="round"),
                path(f"M100 {y + 11} L100 {y + 18}", stroke="#e0507f", stroke_width=2,
                     stroke_linecap="round"),
                path(w_smile, **stroke)]
    if kind == "wavy":
        return [path(f"M84 {y + 12} Q89 {y + 6} 94 {y + 12} Q100 {y + 18} 106 {y + 12} "
                     f"Q111 {y + 6} 116 {y + 12}", **stroke)]
    if kind == "cat3":
        return [path(f"M100 {y} L100 {y + 4} M90 {y + 3} Q95 {y + 10} 100 {y + 4} Q105 {y + 10} "
                     f"110 {y + 3}", **stroke)]
    raise ValueError(f"unknown mouth {kind}")


# ---------------------------------------------------------------------------------------------
# The head

def _ear(fur, fill, turn, side):
    """One ear, turned outwards by `turn` degrees about its base."""
    outer = path("M-30 28 L-22 -44 Q-20 -57 -8 -48 L30 -12 Z", fill=fill, stroke=fur.line,
                 stroke_width=5, stroke_linejoin="round")
    inner = path("M-19 16 L-15 -33 L14 -9 Z", fill=EAR_INSIDE, stroke=EAR_INSIDE,
                 stroke_width=3, stroke_linejoin="round")
    placement = f"translate(100 0) scale({side} 1) translate(-38 74) rotate({num(-turn)})"
    return group([outer, inner], transform=placement)


HEAD_D = ("M100 50 C153 50 180 81 180 120 C180 158 146 182 100 182 "
          "C54 182 20 158 20 120 C20 81 47 50 100 50 Z")


def head(doc, face):
    """The head of `face` in the 200 × 200 box, with its props."""
    fur = FURS[face.fur]
    fill = doc.linear([(0, fur.light), (1, fur.dark)])
    items = [_ear(fur, fill, face.ears, -1), _ear(fur, fill, face.ears, 1),
             path(HEAD_D, fill=fill, stroke=fur.line, stroke_width=5)]
    if fur.tabby:
        items.append(path("M100 56 L100 74 M83 59 L87 75 M117 59 L113 75", fill="none",
                          stroke=fur.stripe, stroke_width=6.5, stroke_linecap="round"))
        items.append(path("M25 110 L42 115 M25 126 L41 127 M175 110 L158 115 M175 126 L159 127",
                          fill="none", stroke=fur.stripe, stroke_width=5, stroke_linecap="round"))
    items += [ellipse(88, 143, 17, 13, fill=fur.muzzle), ellipse(112, 143, 17, 13, fill=fur.muzzle)]
    if face.blush:
        items += [ellipse(52, 136, 13, 8, fill=BLUSH, fill_opacity=0.55),
                  ellipse(148, 136, 13, 8, fill=BLUSH, fill_opacity=0.55)]
    items += _eyes(face.eyes, fur.line)
    items += _brows(face.brows, fur.line)
    items += _mouth(face.mouth, fur.line, doc)
    items.append(path("M93 130 Q100 126 107 130 Q105 136 100 138 Q95 136 93 130 Z", fill=NOSE,
                      stroke=fur.line, stroke_width=2.5, stroke_linejoin="round"))
    items.append(path("M66 140 L34 133 M66 147 L32 150 M134 140 L166 133 M134 147 L168 150",
                      fill="none", stroke=fur.line, stroke_opacity=0.55, stroke_width=2.5,
                      stroke_linecap="round"))
    content = group(items, transform=f"rotate({num(face.tilt)} 100 118)" if face.tilt else None)
    behind, front = props(doc, face, fur)
    return group(behind + [content] + front)


def body(doc, face):
    """Shoulders and two front paws under the head, for the larger pictures."""
    fur = FURS[face.fur]
    fill = doc.linear([(0, fur.light), (1, fur.dark)])
    return group([
        path("M44 196 Q40 150 100 146 Q160 150 156 196 Z", fill=fill, stroke=fur.line,
             stroke_width=5, stroke_linejoin="round"),
        front_paw(fur, fill, 72, 188),
        front_paw(fur, fill, 128, 188),
    ])


def front_paw(fur, fill, cx, cy):
    return group([
        ellipse(cx, cy, 19, 12, fill=fill, stroke=fur.line, stroke_width=4.5),
        path(f"M{cx - 6} {cy - 3} L{cx - 6} {cy + 6} M{cx + 6} {cy - 3} L{cx + 6} {cy + 6}",
             stroke=fur.line, stroke_width=3, stroke_linecap="round"),
    ])


def raised_paw(doc, fur, cx, cy, turn=0):
    """A paw held up, pads towards us: waving hello or goodbye."""
    fill = doc.linear([(0, fur.light), (1, fur.dark)])
    return group([
        ellipse(0, 0, 22, 24, fill=fill, stroke=fur.line, stroke_width=4.5),
        ellipse(0, 7, 9.5, 7.5, fill=EAR_INSIDE),
        ellipse(-11, -6, 4.4, 5.4, fill=EAR_INSIDE),
        ellipse(-4, -13, 4.4, 5.4, fill=EAR_INSIDE),
        ellipse(4, -13, 4.4, 5.4, fill=EAR_INSIDE),
        ellipse(11, -6, 4.4, 5.4, fill=EAR_INSIDE),
    ], transform=translate(cx, cy, rotate=turn))


# ---------------------------------------------------------------------------------------------
# Props: what is drawn behind the head and in front of it for each mood

def props(doc, face, fur):
    behind, front = [], []
    for prop in face.props:
        b, f = PROPS[prop](doc, fur)
        behind += b
        front += f
    return behind, front


def _sparkles(doc, fur):
    return [], [path(shapes.sparkle_d(164, 38, 44), fill=GOLD, stroke=WHITE, stroke_width=3,
                     stroke_linejoin="round"),
                path(shapes.sparkle_d(190, 80, 22), fill=GOLD, stroke=WHITE, stroke_width=2.5,
                     stroke_linejoin="round"),
                shapes.sparkle(24, 176, 24, fill=WHITE)]


def _fish(doc, fur):
    body_fill = doc.linear([(0, "#8fd3ff"), (1, "#3fa9ff")])
    fish = group([
        path("M-26 0 Q-6 -18 16 0 Q-6 18 -26 0 Z", fill=body_fill, stroke="#1f4d8a",
             stroke_width=3.5, stroke_linejoin="round"),
        path("M14 0 L30 -12 L28 0 L30 12 Z", fill=body_fill, stroke="#1f4d8a", stroke_width=3.5,
             stroke_linejoin="round"),
        circle(-14, -3, 3, fill="#1f4d8a"),
        path("M-4 -6 Q0 0 -4 6", fill="none", stroke="#1f4d8a", stroke_width=2.5,
             stroke_linecap="round"),
    ], transform=translate(160, 40, 1.45, rotate=-25))
    return [], [fish]


def _magnifier(doc, fur):
    glass = group([
        path("M16 16 L36 38", stroke="#8a5a2b", stroke_width=9, stroke_linecap="round"),
        circle(0, 0, 24, fill="#dff4ff", fill_opacity=0.45, stroke=PURPLE, stroke_width=6),
        path("M-12 -8 A14 14 0 0 1 -2 -14", fill="none", stroke=WHITE, stroke_width=4,
             stroke_linecap="round"),
    ], transform=translate(132, 112))
    return [], [glass]


def _zzz(doc, fur):
    d = " ".join([shapes.zed_d(146, 34, 26), shapes.zed_d(178, 8, 17), shapes.zed_d(124, 6, 12)])
    return [], [path(d, fill="none", stroke=WHITE, stroke_width=9, stroke_linecap="round",
                     stroke_linejoin="round"),
                path(d, fill="none", stroke=PURPLE, stroke_width=4.5, stroke_linecap="round",
                     stroke_linejoin="round")]


def _anger(doc, fur):
    mark = ("M-12 -4 Q-4 -4 -4 -12 M4 -12 Q4 -4 12 -4 M12 4 Q4 4 4 12 M-4 12 Q-4 4 -12 4")
    return [], [group([path(mark, fill="none", stroke=WHITE, stroke_width=9, stroke_linecap="round"),
                       path(mark, fill="none", stroke=RED, stroke_width=4.5,
                            stroke_linecap="round")], transform=translate(160, 44, 1.8))]


def _purr(doc, fur):
    lines = ("M10 96 Q4 108 10 120 M2 90 Q-6 108 2 126 M190 96 Q196 108 190 120 "
             "M198 90 Q206 108 198 126")
    return [], [path(lines, fill="none", stroke=WHITE, stroke_width=4.5, stroke_linecap="round"),
                shapes.heart(166, 34, 36, outline=WHITE, width=3)]


def _wave_hello(doc, fur):
    return [], [raised_paw(doc, fur, 168, 146, turn=18),
                path("M140 96 Q150 80 168 76 M186 94 Q198 86 198 72", fill="none", stroke=WHITE,
                     stroke_width=5, stroke_linecap="round")]


def _wave_goodbye(doc, fur):
    return [], [raised_paw(doc, fur, 32, 146, turn=-18),
                path("M60 96 Q50 80 32 76 M14 94 Q2 86 2 72", fill="none", stroke=WHITE,
                     stroke_width=5, stroke_linecap="round"),
                shapes.drop(134, 128, 14, fill=TEAR, outline="#1f4d8a", width=2)]


def _yarn(doc, fur):
    fill = doc.radial([(0, "#ffb3d4"), (1, "#ff5fa2")], cx=0.4, cy=0.35, r=0.7)
    ball = group([
        path("M-4 22 Q-30 40 -48 26", fill="none", stroke="#ff5fa2", stroke_width=3.5,
             stroke_linecap="round"),
        circle(0, 0, 22, fill=fill, stroke="#a3215f", stroke_width=3.5),
        path("M-18 -12 Q0 -2 12 -18 M-21 2 Q2 6 18 -12 M-14 16 Q6 8 21 4 M-4 -21 Q10 0 6 21",
             fill="none", stroke="#a3215f", stroke_opacity=0.6, stroke_width=2.5,
             stroke_linecap="round"),
    ], transform=translate(164, 160, 1.3))
    return [], [ball]


def _tears(doc, fur):
    return [], [shapes.drop(62, 142, 24, fill=TEAR, outline="#1f4d8a", width=2.5),
                shapes.drop(140, 150, 18, fill=TEAR, outline="#1f4d8a", width=2.5)]


def _burst(doc, fur):
    d = shapes.burst_lines(100, 116, 92, 104, 12, turn=-75, skip=(3, 4, 5, 6, 7))
    return [], [path(d, fill="none", stroke=WHITE, stroke_width=5, stroke_linecap="round"),
                group([shapes.exclamation(0, 0, 56, colour=WHITE, width=13),
                       shapes.exclamation(0, 0, 56, colour=RED, width=7)],
                      transform=translate(176, 40))]


def _bubble_bang(doc, fur):
    bubble = group([
        path("M-22 -18 Q-22 -24 -16 -24 L16 -24 Q22 -24 22 -18 L22 8 Q22 14 16 14 L-2 14 "
             "L-14 26 L-12 14 L-16 14 Q-22 14 -22 8 Z", fill=WHITE, stroke=PURPLE, stroke_width=3.5,
             stroke_linejoin="round"),
        shapes.exclamation(-6, -5, 28, colour=PINK, width=6.5),
        shapes.exclamation(8, -5, 28, colour=PINK, width=6.5),
    ], transform=translate(160, 38, 1.4))
    return [], [bubble]


def _bird(doc, fur):
    bird_fill = doc.linear([(0, "#9fd9ff"), (1, "#3fa9ff")])
    bird = group([
        path("M-16 4 Q-16 -14 2 -14 Q14 -14 16 -2 L26 0 L16 4 Q12 16 -4 16 Q-14 16 -22 8 Z",
             fill=bird_fill, stroke="#1f4d8a", stroke_width=3, stroke_linejoin="round"),
        path("M-8 2 Q0 10 8 2", fill="none", stroke="#1f4d8a", stroke_width=2.5,
             stroke_linecap="round"),
        circle(6, -5, 2.6, fill="#1f4d8a"),
    ], transform=translate(160, 40, 1.45))
    return [], [bird, shapes.note(36, 36, 42, fill=PURPLE)]


def _notes(doc, fur):
    return [], [shapes.note(162, 40, 54, fill=PURPLE, double=True),
                shapes.note(30, 42, 40, fill=PINK)]


def _hearts(doc, fur):
    return [], [shapes.heart(164, 34, 42, outline=WHITE, width=3.5),
                shapes.heart(188, 76, 24, outline=WHITE, width=3),
                shapes.heart(26, 38, 28, outline=WHITE, width=3)]


def _sweat(doc, fur):
    return [], [shapes.drop(160, 64, 32, fill=TEAR, outline="#1f4d8a", width=3),
                path("M8 90 L16 96 L8 102 L16 108 M192 90 L184 96 L192 102 L184 108", fill="none",
                     stroke=WHITE, stroke_width=4, stroke_linecap="round",
                     stroke_linejoin="round")]


def _cloud(doc, fur):
    return [], [group([
        path(shapes.cloud_d(156, 34, 80, 40), fill="#8c84c2", stroke=WHITE, stroke_width=4,
             stroke_linejoin="round"),
        path("M140 66 L135 77 M156 66 L151 77 M172 66 L167 77", fill="none", stroke=TEAR,
             stroke_width=4.5, stroke_linecap="round"),
    ])]


def _water(doc, fur):
    return [], [shapes.drop(166, 40, 60, fill="#5cbcff", outline="#1f4d8a", width=3.5),
                shapes.drop(192, 84, 20, fill="#5cbcff", outline="#1f4d8a", width=2.5)]


def _dots(doc, fur):
    return [], [group([
        circle(0, 0, 24, fill=WHITE, stroke=PURPLE, stroke_width=3),
        circle(-18, 26, 6, fill=WHITE, stroke=PURPLE, stroke_width=2.5),
        circle(-10, 0, 3.8, fill=PURPLE), circle(0, 0, 3.8, fill=PURPLE),
        circle(10, 0, 3.8, fill=PURPLE),
    ], transform=translate(164, 34, 1.25))]


def _crown(doc, fur):
    fill = doc.linear([(0, "#ffe680"), (1, GOLD_DEEP)])
    crown = group([
        path("M-24 12 L-28 -14 L-13 -2 L0 -20 L13 -2 L28 -14 L24 12 Z", fill=fill,
             stroke="#a0600c", stroke_width=3.5, stroke_linejoin="round"),
        circle(0, 3, 4, fill=PINK), circle(-14, 5, 3, fill=TEAR), circle(14, 5, 3, fill=TEAR),
    ], transform=translate(100, 44, 1.3, rotate=-8))
    return [], [crown, path(shapes.sparkle_d(160, 30, 26), fill=GOLD, stroke=WHITE,
                            stroke_width=2.5, stroke_linejoin="round")]


def _question(doc, fur):
    return [], [group([shapes.question_mark(0, 0, 64, colour=WHITE, width=13),
                       shapes.question_mark(0, 0, 64, colour=PURPLE, width=7)],
                      transform=translate(170, 42, rotate=12))]


def _loud(doc, fur):
    return [], [shapes.waves(164, 160, 50, colour=WHITE, side=1, width=6),
                shapes.waves(36, 160, 50, colour=WHITE, side=-1, width=6),
                shapes.note(166, 42, 48, fill=PURPLE)]


def _bow(doc, fur):
    bow = group([
        path("M0 0 L-22 -14 Q-28 0 -22 14 Z M0 0 L22 -14 Q28 0 22 14 Z", fill=PINK,
             stroke="#a3215f", stroke_width=3, stroke_linejoin="round"),
        circle(0, 0, 6.5, fill="#ff8fc0", stroke="#a3215f", stroke_width=3),
    ], transform=translate(146, 50, 1.35, rotate=20))
    return [], [bow, shapes.sparkle(32, 40, 22, fill=WHITE)]


def _spit(doc, fur):
    d = ("M2 96 L16 102 L4 112 L18 118 M198 96 L184 102 L196 112 L182 118 "
         "M150 22 L160 40 L170 22 L180 40 L190 22")
    return [], [path(d, fill="none", stroke=WHITE, stroke_width=10, stroke_linecap="round",
                     stroke_linejoin="round"),
                path(d, fill="none", stroke=PURPLE, stroke_width=5, stroke_linecap="round",
                     stroke_linejoin="round")]


def _grr(doc, fur):
    d = "M126 24 L136 40 L146 24 L156 40 L166 24 L176 40 L186 24"
    return [], [path(d, fill="none", stroke=WHITE, stroke_width=12, stroke_linecap="round",
                     stroke_linejoin="round"),
                path(d, fill="none", stroke=RED, stroke_width=6, stroke_linecap="round",
                     stroke_linejoin="round")]


def _sneeze(doc, fur):
    puff = group([
        path(shapes.wobble_circle_d(0, 0, 14, 7, 3), fill=WHITE, stroke="#8fd3ff", stroke_width=3,
             stroke_linejoin="round"),
        circle(26, -14, 4.5, fill=TEAR), circle(27, 8, 3.5, fill=TEAR),
        circle(16, 24, 4, fill=TEAR),
    ], transform=translate(158, 150, 1.6))
    spray = path("M112 138 L128 132 M114 146 L130 148", fill="none", stroke=WHITE,
                 stroke_width=4, stroke_linecap="round")
    return [], [spray, puff]


PROPS = {
    "sparkles": _sparkles, "fish": _fish, "magnifier": _magnifier, "zzz": _zzz, "anger": _anger,
    "purr": _purr, "hello": _wave_hello, "goodbye": _wave_goodbye, "yarn": _yarn, "tears": _tears,
    "burst": _burst, "bang": _bubble_bang, "bird": _bird, "notes": _notes, "hearts": _hearts,
    "sweat": _sweat, "cloud": _cloud, "water": _water, "dots": _dots, "crown": _crown,
    "question": _question, "loud": _loud, "bow": _bow, "spit": _spit, "grr": _grr,
    "sneeze": _sneeze,
}

# The sound board's moods, by the catalogue's icon names.
MOODS = {
    "happy": Face("orange", "happy", "grin", brows="up", props=("sparkles",)),
    "hungry": Face("cream", "open", "tongue", props=("fish",)),
    "curious": Face("grey", "wide", "small_o", brows="raised", tilt=-8, props=("magnifier",)),
    "sleepy": Face("lilac", "closed", "cat3", blush=True, ears=10, props=("zzz",)),
    "angry": Face("grey", "open", "teeth", brows="angry", ears=30, blush=False, props=("anger",)),
    "purring": Face("pink", "closed", "w", props=("purr",)),
    "hello": Face("orange", "open", "grin", props=("hello",)),
    "goodbye": Face("lilac", "happy", "w", props=("goodbye",)),
    "playful": Face("cream", "wink", "tongue", props=("yarn",)),
    "sad": Face("grey", "teary", "frown", brows="worried", ears=28, blush=False, props=("tears",)),
    "surprised": Face("orange", "wide", "o", brows="up", props=("burst",)),
    "demanding": Face("lilac", "squint", "grin", brows="angry", props=("bang",)),
    "chirp": Face("cream", "open", "small_o", props=("bird",)),
    "trill": Face("pink", "happy", "o", props=("notes",)),
    "loving": Face("pink", "hearts", "w", props=("hearts",)),
    "scared": Face("grey", "scared", "wavy", brows="worried", ears=35, blush=False,
                   props=("sweat",)),
    "grumpy": Face("cream", "half", "frown", brows="flat", blush=False, props=("cloud",)),
    "thirsty": Face("orange", "open", "tongue", brows="worried", props=("water",)),
    "bored": Face("grey", "half", "flat", blush=False, ears=15, props=("dots",)),
    "proud": Face("lilac", "closed", "smirk", brows="up", props=("crown",)),
    "questioning": Face("orange", "open", "pout", brows="raised", tilt=10, props=("question",)),
    "yowl": Face("pink", "tight", "yowl", props=("loud",)),
    "kitten": Face("cream", "kitten", "cat3", props=("bow",)),
    "hiss": Face("lilac", "open", "teeth", brows="angry", ears=38, blush=False, props=("spit",)),
    "growl": Face("grey", "squint", "teeth", brows="angry", ears=25, blush=False, props=("grr",)),
    "sneeze": Face("pink", "tight", "o", props=("sneeze",)),
}
