"""The sound board's pictures: for each catalogue entry a round mood face for the grid's card
("emoji_<icon>_icon", 88 × 88) and a larger cat with shoulders and paws for the player screen
("emoji_<icon>_hero", 195 × 195).
"""

import cats
from svg import INK, Document, ellipse, group

ICON_SIZE = 88
HERO_SIZE = 195


def icon_content(doc, mood):
    """The card's mood face in the 200 × 200 box."""
    face = cats.MOODS[mood]
    return group([
        ellipse(100, 186, 62, 9, fill=INK, fill_opacity=0.16),
        group(cats.head(doc, face), transform="translate(100 104) scale(0.92) translate(-100 -108)"),
    ])


def icon(mood):
    doc = Document(ICON_SIZE, ICON_SIZE, view=(0, 0, 200, 200),
                   comment=f"The sound board's {mood} cat, as the grid's card shows it.")
    doc.add(icon_content(doc, mood))
    return doc


def hero(mood):
    doc = Document(HERO_SIZE, HERO_SIZE, view=(0, 0, 200, 200),
                   comment=f"The sound board's {mood} cat, large, for its player screen.")
    face = cats.MOODS[mood]
    doc.add(ellipse(100, 192, 70, 7, fill=INK, fill_opacity=0.18),
            group(cats.body(doc, face), transform="translate(100 170) scale(0.8) translate(-100 -170)"),
            group(cats.head(doc, face), transform="translate(100 94) scale(0.84) translate(-100 -108)"))
    return doc


def pictures(moods):
    for mood in moods:
        yield f"emoji_{mood}_icon", icon(mood)
        yield f"emoji_{mood}_hero", hero(mood)
