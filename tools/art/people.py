"""The person who talks to the cat, drawn in the 200 × 200 box like the cats: a cheerful face
with purple hair and a cat-ear headband.
"""

from svg import INK, WHITE, circle, ellipse, group, path

SKIN = "#ffd6b5"
SKIN_SHADE = "#f4c29c"
SKIN_LINE = "#8a4f2d"
HAIR_TOP = "#6a3fc9"
HAIR_BOTTOM = "#4b2a96"
SHIRT = "#f26fae"
EAR_INSIDE = "#ff9fce"


def shoulders():
    return group([
        path("M30 200 Q36 152 100 146 Q164 152 170 200 Z", fill=SHIRT),
        path("M82 148 Q100 162 118 148", fill="none", stroke=WHITE, stroke_width=4,
             stroke_linecap="round"),
        path("M88 128 L112 128 L112 150 Q100 156 88 150 Z", fill=SKIN_SHADE),
    ])


def face(doc):
    """The head, centred on (100, 98), about 90 wide with its hair."""
    hair = doc.linear([(0, HAIR_TOP), (1, HAIR_BOTTOM)])
    return group([
        # hair behind the head
        path("M54 100 Q50 46 100 42 Q150 46 146 100 Q146 124 138 134 L62 134 Q54 124 54 100 Z",
             fill=hair),
        ellipse(100, 100, 43, 48, fill=SKIN, stroke=SKIN_LINE, stroke_width=3),
        # fringe
        path("M57 94 Q54 50 100 46 Q146 50 143 94 Q134 68 100 66 Q70 66 57 94 Z", fill=hair),
        # headband with cat ears
        path("M60 64 L64 30 L84 50 Z", fill=INK, stroke=INK, stroke_width=3, stroke_linejoin="round"),
        path("M140 64 L136 30 L116 50 Z", fill=INK, stroke=INK, stroke_width=3,
             stroke_linejoin="round"),
        path("M66 56 L68 40 L78 50 Z", fill=EAR_INSIDE),
        path("M134 56 L132 40 L122 50 Z", fill=EAR_INSIDE),
        path("M58 66 Q100 38 142 66", fill="none", stroke=INK, stroke_width=5.5,
             stroke_linecap="round"),
        # eyes, brows, nose, smile, cheeks
        ellipse(84, 101, 6.5, 8.5, fill=INK),
        ellipse(116, 101, 6.5, 8.5, fill=INK),
        circle(86.5, 98, 2.3, fill=WHITE),
        circle(118.5, 98, 2.3, fill=WHITE),
        path("M75 86 Q84 81 92 85 M108 85 Q116 81 125 86", fill="none", stroke=HAIR_BOTTOM,
             stroke_width=3, stroke_linecap="round"),
        path("M99 108 Q97 115 102 116", fill="none", stroke="#c27a52", stroke_width=2.5,
             stroke_linecap="round"),
        path("M84 122 Q100 139 116 122 Q100 128 84 122 Z", fill=WHITE, stroke=SKIN_LINE,
             stroke_width=2.5, stroke_linejoin="round"),
        ellipse(74, 116, 7.5, 4.5, fill="#ff8fbf", fill_opacity=0.55),
        ellipse(126, 116, 7.5, 4.5, fill="#ff8fbf", fill_opacity=0.55),
    ])
