"""The screens' pictures other than the sound board's: avatars, buttons, ribbons, the splash
lettering, backgrounds and the introduction's illustrations. Each function returns a
Document whose size is the frame the screen draws it in.
"""

import cats
import emoji
import people
import shapes
from svg import (BLUE_EDGE, BLUE_FACE, BLUE_SHADE, GOLD, GOLD_DEEP, INK, PINK, PINK_EDGE,
                 PINK_FACE, PINK_SHADE, PURPLE, PURPLE_BAR, WHITE, Document, circle,
                 ellipse, group, num, path, polar, rect, translate)

# Raised round buttons: edge, face and shade colours, like the app's pill buttons.
PINK_BUTTON = (PINK_EDGE, PINK_FACE, PINK_SHADE)
BLUE_BUTTON = (BLUE_EDGE, BLUE_FACE, BLUE_SHADE)
PURPLE_BUTTON = ("#5a1fc9", PURPLE_BAR, "#9159ff")
MUTED_BUTTON = ("#8078b8", "#a39ccf", "#bcb6e2")


# ---------------------------------------------------------------------------------------------
# Buttons

def shade_d(x, y, w, h):
    """The light shade over a face's left half, cut off by a slanted line (as on the pills)."""
    mx, my = x + w / 2, h / 2
    return (f"M{num(mx - my)} {num(y)} L{num(x + my)} {num(y)} "
            f"A{num(my)} {num(my)} 0 0 0 {num(x + my)} {num(y + h)} "
            f"L{num(mx + my)} {num(y + h)} Z")


def round_button(doc, size, colours, glyph, glyph_scale):
    """A raised round button `size` across: white rim with a hard shadow, a darker bottom
    band, a face with a light shade and a white glyph drawn in a 40 × 40 box."""
    edge, face, shade = colours
    c = size / 2
    rim = 2.5 if size < 70 else 3.2
    band = size * 0.07
    radius = c - 1.6
    cy = c - 0.8
    inner = radius - rim
    face_ry = inner - band / 2
    face_cy = cy - band / 2
    face_shape = ellipse(c, face_cy, inner, face_ry)
    clip = doc.clip(face_shape)
    return group([
        circle(c, cy + 2.2, radius, fill="#000000", fill_opacity=0.15),
        circle(c, cy, radius, fill=WHITE),
        circle(c, cy, inner, fill=edge),
        ellipse(c, face_cy, inner, face_ry, fill=face),
        group([path(shade_d(c - inner, face_cy - face_ry, inner * 2, face_ry * 2), fill=shade,
                    fill_opacity=0.5)], clip_path=clip),
        group([glyph], transform=translate(c, face_cy, glyph_scale)),
    ])


def button_picture(name, size, colours, glyph, glyph_scale, what):
    doc = Document(size, size, comment=what)
    doc.add(round_button(doc, size, colours, glyph, glyph_scale))
    return name, doc


def buttons():
    blue_face = BLUE_FACE
    yield button_picture("mic_button", 80, PINK_BUTTON, shapes.glyph_mic(), 1.25,
                         "Start listening: the microphone on a pink button.")
    yield button_picture("stop_button", 80, PINK_BUTTON, shapes.glyph_stop(), 1.15,
                         "Stop: a rounded square on a pink button; the progress ring sits on its rim.")
    yield button_picture("play_button", 80, PINK_BUTTON, shapes.glyph_play(), 1.2,
                         "Play the result: a triangle on a pink button.")
    yield button_picture("camera_on_button", 60, BLUE_BUTTON, shapes.glyph_camera(cut=blue_face),
                         0.95, "The camera is on: a camera on a blue button.")
    off = group([shapes.glyph_camera(fill="#f4f2ff", cut=MUTED_BUTTON[1]),
                 shapes.glyph_slash("#f4f2ff", MUTED_BUTTON[1])])
    yield button_picture("camera_off_button", 60, MUTED_BUTTON, off, 0.95,
                         "The camera is off: a crossed-out camera on a muted button.")
    yield button_picture("refresh_button", 60, BLUE_BUTTON, shapes.glyph_refresh(), 0.95,
                         "Switch between the front and the back camera.")
    yield button_picture("retry_button", 60, BLUE_BUTTON, shapes.glyph_retry(), 0.9,
                         "Play the result again from its start.")
    yield button_picture("back_button", 60, BLUE_BUTTON, shapes.glyph_back_arrow(), 0.95,
                         "Leave the result and start over.")
    yield button_picture("share_button", 60, BLUE_BUTTON, shapes.glyph_share(), 0.9,
                         "Share the result movie.")
    yield button_picture("back", 44, PURPLE_BUTTON, shapes.glyph_chevron(), 0.82,
                         "The navigation bar's back button.")
    yield button_picture("settings", 44, PURPLE_BUTTON, shapes.glyph_gear(hole=PURPLE_BAR), 0.72,
                         "The navigation bar's settings button.")
    yield button_picture("settings_close", 40, PINK_BUTTON, shapes.glyph_close(width=5), 0.85,
                         "Closes a card: a white cross on a pink button.")


def tab_icons():
    doc = Document(28, 28, view=(-20, -20, 40, 40), comment="The emoji tab's icon: a paw.")
    doc.add(shapes.paw(0, 2, 34))
    yield "paw", doc
    doc = Document(28, 28, view=(-20, -20, 40, 40), comment="The translator tab's icon: a microphone.")
    doc.add(group([shapes.glyph_mic()], transform="scale(0.95)"))
    yield "mic", doc


def settings_icons():
    badges = [
        ("settings_question", ("#7fd3ff", "#0fa6e8"), shapes.glyph_question(), "How to use"),
        ("settings_star", ("#ffd86b", GOLD_DEEP), shapes.glyph_star(), "Rate us"),
        ("settings_message", ("#b48cff", PURPLE), shapes.glyph_message(cut="#8f55fb"), "Feedback"),
        ("settings_share", ("#ff9cc9", "#ff4f93"), shapes.glyph_share(), "Share to friends"),
    ]
    for name, (light, dark), glyph, what in badges:
        doc = Document(32, 32, view=(-20, -20, 40, 40),
                       comment=f"The settings row \u201c{what}\u201d: a white sign on a round badge.")
        fill = doc.linear([(0, light), (1, dark)])
        doc.add(circle(0, 1.2, 19, fill="#000000", fill_opacity=0.12),
                circle(0, 0, 19, fill=fill),
                path("M-15 -6 A16 16 0 0 1 6 -16", fill="none", stroke=WHITE, stroke_opacity=0.45,
                     stroke_width=3, stroke_linecap="round"),
                group([glyph], transform="scale(0.72)"))
        yield name, doc


def mode_toggle():
    doc = Document(28, 22.24, view=(-17, -13, 34, 27),
                   comment="The direction switch's knob: two arrows trading places.")
    doc.add(group([shapes.glyph_swap(fill="#a3215f")], transform="translate(0 1.2)", opacity=0.35),
            shapes.glyph_swap())
    yield "mode_toggle", doc


# ---------------------------------------------------------------------------------------------
# Ribbons: banners behind the titles of the cards

RIBBONS = {
    "infopanel_ribbon": ("#ff8cc0", "#ff4f93", "#d42f74", "The info card's title banner."),
    "settings_ribbon": ("#a472ff", "#7b2ff7", "#5a1fc9", "The settings card's title banner."),
    "processing_ribbon": ("#8795ff", "#5260fa", "#3a43c9", "The in-progress card's title banner."),
    "alert_ribbon": ("#6cc4ff", "#2f96f0", "#1f6cc4", "The permission card's title banner."),
}


def ribbon(name):
    light, dark, tail, what = RIBBONS[name]
    doc = Document(240, 66, comment=what)
    band = doc.linear([(0, light), (1, dark)])
    tails = []
    for side in (-1, 1):
        tails.append(group([
            path("M4 24 L44 24 L44 64 L4 64 L17 44 Z", fill=tail, stroke=WHITE, stroke_width=3,
                 stroke_linejoin="round"),
            path("M26 58 L44 58 L44 64 Z", fill="#000000", fill_opacity=0.25),
            shapes.paw(25, 45, 12, opacity=0.6),
        ], transform="translate(240 0) scale(-1 1)" if side > 0 else None))
    doc.add(tails)
    doc.add(rect(24, 6, 192, 52, 14, fill=band, stroke=WHITE, stroke_width=3),
            rect(36, 11, 168, 12, 6, fill=WHITE, fill_opacity=0.22))
    return doc


def ribbons():
    for name in RIBBONS:
        yield name, ribbon(name)


# ---------------------------------------------------------------------------------------------
# Characters

def avatar_pet():
    doc = Document(200, 200, comment="The app's cat: a grinning tabby with its paws in front.")
    face = cats.Face("orange", "open", "grin", brows="up")
    doc.add(group(cats.body(doc, face), transform="translate(100 167) scale(0.9) translate(-100 -170)"),
            group(cats.head(doc, face), transform="translate(100 87) scale(0.94) translate(-100 -108)"))
    return doc


def avatar_human():
    doc = Document(200, 200, comment="The person, on a round badge (the screens clip it to a circle).")
    badge = doc.radial([(0, "#d8f1ff"), (0.6, "#8ccaf7"), (1, "#9a6cf0")], cx=0.5, cy=0.4, r=0.65)
    doc.add(rect(0, 0, 200, 200, fill=badge),
            people.shoulders(),
            group([people.face(doc)], transform="translate(100 92) scale(1.12) translate(-100 -98)"),
            circle(100, 100, 97, fill="none", stroke=WHITE, stroke_opacity=0.7, stroke_width=5))
    return doc


def mode_faces():
    doc = Document(46, 46, view=(15, 18, 170, 170), comment="Pet mode's side of the direction switch.")
    doc.add(cats.head(doc, cats.Face("orange", "open", "w")))
    yield "mode_pet", doc
    doc = Document(46, 46, view=(38, 27, 124, 124), comment="Human mode's side of the direction switch.")
    doc.add(people.face(doc))
    yield "mode_human", doc


# ---------------------------------------------------------------------------------------------
# The splash's lettering, drawn as strokes so it needs no font

LETTERS = (
    # Q
    "M40 18 A26 26 0 1 0 40.01 18 Z M54 60 L70 76",
    # u
    "M86 36 L86 56 A14 14 0 0 0 114 56 L114 36 M114 56 L114 72",
    # i
    "M132 40 L132 72",
    # m
    "M150 72 L150 36 M150 50 A12 12 0 0 1 174 50 L174 72 M174 50 A12 12 0 0 1 198 50 L198 72",
    # b
    "M216 12 L216 72 M216 54 A18 18 0 1 1 216.01 54.5",
    # e
    "M262 54 L296 54 A17 17 0 1 0 290 67",
    # l
    "M312 12 L312 62 Q312 72 322 72",
)


def splash_text():
    doc = Document(300, 96, view=(0, 0, 350, 112), comment="The splash's lettering: the app's name.")
    word = " ".join(LETTERS)
    face = doc.linear([(0, WHITE), (1, "#ffe0f0")], x1=0, y1=10, x2=0, y2=80, units="userSpaceOnUse")
    common = {"fill": "none", "stroke_linecap": "round", "stroke_linejoin": "round"}
    letters = group([
        path(word, stroke="#3d1d8f", stroke_opacity=0.45, stroke_width=26,
             transform="translate(0 5)", **common),
        path(word, stroke="#5b2bd0", stroke_width=25, **common),
        path(word, stroke=face, stroke_width=13, **common),
    ], transform="translate(4 14)")
    dot = shapes.heart(136, 18, 22, fill=PINK, outline="#5b2bd0", width=4)
    doc.add(letters, dot, group([path(shapes.sparkle_d(333, 28, 28), fill=GOLD, stroke="#5b2bd0",
                                      stroke_width=3, stroke_linejoin="round")]))
    return doc


# ---------------------------------------------------------------------------------------------
# Backgrounds

def background_rays():
    doc = Document(440, 440, comment="Sun rays behind the introduction's pictures.")
    glow = doc.radial([(0, WHITE, 0.55), (0.55, WHITE, 0.22), (1, WHITE, 0)])
    doc.add(path(shapes.ray_wedges(220, 220, 220, 16, 11), fill=glow),
            circle(220, 220, 150, fill=doc.radial([(0, WHITE, 0.35), (1, WHITE, 0)])))
    return doc


def paw_trail(doc, start, direction, steps, size, first_opacity, last_opacity):
    """Footprints walking from `start` along `direction` (degrees), left and right in turn."""
    items = []
    x, y = start
    for i in range(steps):
        side = -1 if i % 2 == 0 else 1
        px, py = polar(x, y, size * 0.45, direction + 90 * side)
        t = i / max(steps - 1, 1)
        opacity = first_opacity + (last_opacity - first_opacity) * t
        items.append(shapes.paw(px, py, size, opacity=round(opacity, 2), rotate=direction + 90))
        x, y = polar(x, y, size * 1.25, direction)
    return items


def paw_background(corner):
    """Paw prints walking out of one corner of a 393 × 552 frame, each print whole inside it."""
    doc = Document(393, 552, comment=f"Paw prints for the {corner} of the sound board's wallpaper.")
    items = []
    items += paw_trail(doc, (30, 36), 62, 9, 44, 0.34, 0.08)
    items += paw_trail(doc, (14, 150), 30, 6, 34, 0.26, 0.07)
    items += paw_trail(doc, (200, 16), 100, 4, 30, 0.2, 0.07)
    for x, y, s, o in ((120, 60, 22, 0.6), (300, 40, 16, 0.45), (60, 290, 14, 0.4),
                       (250, 190, 12, 0.35), (170, 330, 10, 0.3), (346, 120, 12, 0.4)):
        items.append(shapes.sparkle(x, y, s, opacity=o))
    for x, y, r, o in ((90, 120, 3, 0.4), (230, 100, 2.5, 0.35), (40, 380, 3, 0.3),
                       (330, 230, 2.5, 0.3), (150, 230, 2, 0.3)):
        items.append(circle(x, y, r, fill=WHITE, fill_opacity=o))
    placement = None if corner == "top" else "rotate(180 196.5 276)"
    doc.add(group(items, transform=placement))
    return doc


def avatar_background():
    doc = Document(300, 300, comment="A halo of sparkles around the player screen's disc.")
    halo = doc.radial([(0.7, WHITE, 0.55), (0.85, WHITE, 0.18), (1, WHITE, 0)])
    items = [circle(150, 150, 150, fill=halo)]
    for i in range(24):
        a = i * 15 + 7.5
        x, y = polar(150, 150, 134, a)
        items.append(circle(x, y, 2.6 if i % 2 else 1.8, fill=WHITE, fill_opacity=0.8))
    for a, s, colour in ((-60, 22, GOLD), (30, 16, WHITE), (120, 20, GOLD), (200, 16, WHITE),
                         (250, 14, GOLD)):
        x, y = polar(150, 150, 136, a)
        items.append(path(shapes.sparkle_d(x, y, s), fill=colour))
    for a in (-20, 75, 160, 285):
        x, y = polar(150, 150, 136, a)
        items.append(shapes.paw(x, y, 16, opacity=0.75, rotate=a + 90))
    doc.add(items)
    return doc


# ---------------------------------------------------------------------------------------------
# Warning cards' pictures

def alert_translator():
    doc = Document(200, 150, comment="A puzzled cat: the translator did not catch the words.")
    face = cats.Face("orange", "open", "pout", brows="worried", tilt=-10)
    bubble = group([
        path("M-34 -26 Q-34 -34 -26 -34 L26 -34 Q34 -34 34 -26 L34 10 Q34 18 26 18 L-6 18 "
             "L-22 32 L-18 18 L-26 18 Q-34 18 -34 10 Z", fill=WHITE, stroke=PURPLE,
             stroke_width=4, stroke_linejoin="round"),
        shapes.question_mark(-12, -8, 36, colour=PURPLE, width=6.5),
        shapes.question_mark(14, -8, 36, colour=PINK, width=6.5),
    ], transform=translate(146, 44))
    doc.add(ellipse(76, 142, 50, 6, fill=INK, fill_opacity=0.18),
            group(cats.head(doc, face), transform="translate(76 86) scale(0.62) translate(-100 -108)"),
            bubble)
    return doc


ALERTS = {
    "alert_mic": ((PINK_FACE, PINK_EDGE), shapes.glyph_mic(), "The microphone may not be used."),
    "alert_camera": (("#5fc0ff", "#2f86f0"), None, "The camera may not be used."),
    "alert_speech": (("#a472ff", PURPLE), None, "Speech recognition may not be used."),
}


def alert_permission(name):
    (light, dark), glyph, what = ALERTS[name]
    doc = Document(120, 98, view=(-60, -52, 120, 98), comment=what)
    fill = doc.linear([(0, light), (1, dark)])
    if glyph is None:
        glyph = (shapes.glyph_camera(cut=dark) if name == "alert_camera"
                 else shapes.glyph_speech(cut=dark))
    ears = path("M-30 -20 L-26 -46 Q-25 -51 -20 -48 L-4 -32 Z M30 -20 L26 -46 Q25 -51 20 -48 L4 -32 Z",
                fill=fill, stroke=WHITE, stroke_width=3.5, stroke_linejoin="round")
    inner = path("M-24 -30 L-22 -42 L-12 -33 Z M24 -30 L22 -42 L12 -33 Z", fill="#ff9fce")
    tile = rect(-36, -34, 72, 70, 22, fill=fill, stroke=WHITE, stroke_width=4)
    lock = group([
        circle(0, 0, 14, fill=GOLD, stroke=WHITE, stroke_width=3.5),
        shapes.exclamation(0, -1, 20, colour="#8a4b00", width=4.5),
    ], transform=translate(32, 26))
    doc.add(ellipse(0, 41, 38, 4.5, fill=INK, fill_opacity=0.18), ears, inner, tile,
            group([glyph], transform="translate(0 1) scale(1.25)"), lock)
    return doc


def alerts():
    yield "alert_translator", alert_translator()
    for name in ALERTS:
        yield name, alert_permission(name)



# ---------------------------------------------------------------------------------------------
# The introduction's pictures, each on the sun rays

INTRO_SIZE = (320, 340)


def speech_bubble(cx, cy, w, h, tail_side, content, outline=PURPLE):
    """A white speech bubble centred on (cx, cy) with its tail at the bottom, on the left
    (tail_side -1) or the right (1)."""
    x0, y0, x1, y1 = -w / 2, -h / 2, w / 2, h / 2
    r = min(14, h / 2)
    tx = -w * 0.22 * -tail_side
    d = (f"M{num(x0 + r)} {num(y0)} L{num(x1 - r)} {num(y0)} Q{num(x1)} {num(y0)} {num(x1)} {num(y0 + r)} "
         f"L{num(x1)} {num(y1 - r)} Q{num(x1)} {num(y1)} {num(x1 - r)} {num(y1)} "
         f"L{num(tx + 8)} {num(y1)} L{num(tx + 10 * tail_side)} {num(y1 + 16)} L{num(tx - 8)} {num(y1)} "
         f"L{num(x0 + r)} {num(y1)} Q{num(x0)} {num(y1)} {num(x0)} {num(y1 - r)} "
         f"L{num(x0)} {num(y0 + r)} Q{num(x0)} {num(y0)} {num(x0 + r)} {num(y0)} Z")
    return group([path(d, fill=WHITE, stroke=outline, stroke_width=4, stroke_linejoin="round"),
                  content], transform=translate(cx, cy))


def onboarding_welcome():
    doc = Document(*INTRO_SIZE, comment="Welcome: the app's cat waves hello, and hearts fly.")
    face = cats.Face("orange", "open", "grin", brows="up", props=("hello",))
    cat = group([
        group(cats.body(doc, face), transform="translate(100 176) scale(0.9) translate(-100 -170)"),
        group(cats.head(doc, face), transform="translate(100 96) scale(0.94) translate(-100 -108)"),
    ], transform="translate(160 206) scale(1.22) translate(-100 -100)")
    doc.add(ellipse(160, 322, 106, 8, fill=INK, fill_opacity=0.2), cat,
            speech_bubble(70, 62, 76, 56, 1, shapes.heart(0, 2, 34)),
            speech_bubble(258, 48, 70, 52, -1, shapes.paw(0, 2, 34, fill=PINK)),
            path(shapes.sparkle_d(22, 150, 24), fill=GOLD),
            path(shapes.sparkle_d(300, 138, 18), fill=WHITE),
            path(shapes.sparkle_d(170, 18, 16), fill=WHITE))
    return doc


def onboarding_translator():
    doc = Document(*INTRO_SIZE, comment="Talk to your cat: the person speaks, the cat answers.")
    badge = doc.radial([(0, "#d8f1ff"), (0.6, "#8ccaf7"), (1, "#9a6cf0")], cx=0.5, cy=0.4, r=0.65)
    clip = doc.clip(circle(100, 100, 96))
    person = group([
        circle(100, 104, 98, fill="#000000", fill_opacity=0.15),
        group([rect(0, 0, 200, 200, fill=badge), people.shoulders(),
               group([people.face(doc)], transform="translate(100 92) scale(1.12) translate(-100 -98)")],
              clip_path=clip),
        circle(100, 100, 96, fill="none", stroke=WHITE, stroke_width=7),
    ], transform="translate(84 96) scale(0.62) translate(-100 -100)")
    face = cats.Face("cream", "happy", "o")
    cat = group([
        group(cats.body(doc, face), transform="translate(100 176) scale(0.9) translate(-100 -170)"),
        group(cats.head(doc, face), transform="translate(100 96) scale(0.94) translate(-100 -108)"),
    ], transform="translate(216 226) scale(0.98) translate(-100 -100)")
    bars = group([rect(-26 + i * 9 - 2.5, -h / 2, 5, h, 2.5, fill=PURPLE)
                  for i, h in enumerate((8, 18, 28, 16, 24, 12, 6))])
    notes = group([shapes.note(-10, 2, 30, fill=PINK), shapes.note(14, -2, 24, fill=PURPLE)])
    mic = group([round_button(doc, 64, PINK_BUTTON, shapes.glyph_mic(), 1.0)],
                transform="translate(44 236)")
    doc.add(ellipse(216, 330, 86, 7, fill=INK, fill_opacity=0.2), person, cat,
            speech_bubble(210, 46, 80, 50, -1, bars),
            speech_bubble(66, 196, 64, 46, 1, notes, outline=PINK), mic,
            path(shapes.sparkle_d(300, 110, 22), fill=GOLD),
            path(shapes.sparkle_d(150, 170, 16), fill=WHITE))
    return doc


def emoji_card(doc, mood, cx, cy, turn):
    """A card of the sound board with its cat popping out of the top."""
    card = group([
        rect(-50.5, -51, 101, 102, 10, fill="#000000", fill_opacity=0.15, transform="translate(0 5)"),
        rect(-50.5, -51, 101, 102, 10, fill="#cccefe"),
        path("M-50.5 15 L50.5 15 L50.5 41 Q50.5 51 40.5 51 L-40.5 51 Q-50.5 51 -50.5 41 Z", fill=WHITE),
        rect(-26, 29, 52, 8, 4, fill="#d9d5f0"),
        rect(-50.5, -51, 101, 102, 10, fill="none", stroke=WHITE, stroke_width=3),
        group([emoji.icon_content(doc, mood)], transform="translate(-44 -75) scale(0.44)"),
    ], transform=translate(cx, cy, 1.22, rotate=turn))
    return card


def onboarding_emoji():
    doc = Document(*INTRO_SIZE, comment="Explore cat emoji: three cards of the sound board.")
    doc.add(emoji_card(doc, "loving", 78, 214, -12),
            emoji_card(doc, "surprised", 242, 214, 12),
            emoji_card(doc, "happy", 160, 232, 0),
            shapes.note(38, 62, 44, fill=WHITE),
            shapes.note(282, 58, 50, fill=WHITE, double=True),
            shapes.heart(160, 50, 40, outline=WHITE, width=3.5),
            path(shapes.sparkle_d(112, 28, 20), fill=GOLD),
            path(shapes.sparkle_d(214, 34, 16), fill=GOLD))
    return doc


def onboarding_rating():
    doc = Document(*INTRO_SIZE, comment="Help us become better: a delighted cat under five stars.")
    face = cats.Face("pink", "hearts", "grin", props=())
    cat = group([
        group(cats.body(doc, face), transform="translate(100 176) scale(0.9) translate(-100 -170)"),
        group(cats.head(doc, face), transform="translate(100 96) scale(0.94) translate(-100 -108)"),
    ], transform="translate(160 220) scale(1.1) translate(-100 -100)")
    star_fill = doc.linear([(0, "#ffe680"), (1, GOLD_DEEP)])
    stars = []
    for i, a in enumerate(shapes.fan(5, 104)):
        x, y = polar(160, 214, 160, a - 90)
        size = 30 if i == 2 else 24
        stars.append(path(shapes.star_d(x, y, size, size * 0.5), fill=star_fill, stroke=WHITE,
                          stroke_width=4, stroke_linejoin="round", transform=f"rotate({num(a / 2)} {num(x)} {num(y)})"))
    doc.add(ellipse(160, 324, 100, 8, fill=INK, fill_opacity=0.2), cat, stars,
            shapes.heart(40, 200, 30, outline=WHITE, width=3),
            shapes.heart(286, 180, 24, outline=WHITE, width=3),
            path(shapes.sparkle_d(34, 270, 18), fill=WHITE),
            path(shapes.sparkle_d(290, 262, 22), fill=GOLD))
    return doc


def onboarding():
    yield "onboarding_welcome", onboarding_welcome()
    yield "onboarding_translator", onboarding_translator()
    yield "onboarding_emoji", onboarding_emoji()
    yield "onboarding_rating", onboarding_rating()
