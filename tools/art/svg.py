"""A small SVG writer and the app's palette, shared by the picture scripts.

A Document collects gradient and clip definitions under ids of its own, so drawing helpers can
ask for a gradient wherever they need one. Coordinates are written with two decimals at most,
which keeps the files small and the diffs readable.
"""

import math

# The app's colours.
PURPLE = "#7b2ff7"
PURPLE_BAR = "#742cef"       # the tab bar
PINK = "#ff5fa2"
PINK_EDGE = "#fe4872"        # the secondary button: edge, face, shade
PINK_FACE = "#fe5c80"
PINK_SHADE = "#ff7a94"
BLUE_EDGE = "#5260fa"        # the primary button: edge, face, shade
BLUE_FACE = "#6474fd"
BLUE_SHADE = "#7a88ff"
INK = "#2d1b4e"              # eyes and dark details
WHITE = "#ffffff"
GOLD = "#ffd34a"
GOLD_DEEP = "#f0a21c"
TEAR = "#7fd0ff"
RED = "#ff3b6b"


def num(value):
    """A coordinate as short text: at most two decimals, no trailing zeros."""
    text = f"{value:.2f}".rstrip("0").rstrip(".")
    return "0" if text in ("-0", "") else text


def attrs(**values):
    """SVG attributes from keyword arguments; underscores become dashes, None is left out."""
    parts = []
    for key, value in values.items():
        if value is None:
            continue
        name = key.rstrip("_").replace("_", "-")
        if isinstance(value, float):
            value = num(value)
        parts.append(f'{name}="{value}"')
    return " ".join(parts)


def el(tag, content=None, **values):
    opening = " ".join(filter(None, (tag, attrs(**values))))
    if content is None:
        return f"<{opening}/>"
    if isinstance(content, (list, tuple)):
        content = "".join(content)
    return f"<{opening}>{content}</{tag}>"


def path(d, **values):
    return el("path", d=d, **values)


def circle(cx, cy, r, **values):
    return el("circle", cx=float(cx), cy=float(cy), r=float(r), **values)


def ellipse(cx, cy, rx, ry, **values):
    return el("ellipse", cx=float(cx), cy=float(cy), rx=float(rx), ry=float(ry), **values)


def rect(x, y, w, h, r=0, **values):
    return el("rect", x=float(x), y=float(y), width=float(w), height=float(h),
              rx=float(r) if r else None, **values)


def group(content, transform=None, **values):
    return el("g", content, transform=transform, **values)


def translate(x, y, scale=None, rotate=None):
    parts = [f"translate({num(x)} {num(y)})"]
    if rotate:
        parts.append(f"rotate({num(rotate)})")
    if scale is not None and scale != 1:
        parts.append(f"scale({num(scale)})")
    return " ".join(parts)


def polar(cx, cy, radius, degrees):
    a = math.radians(degrees)
    return cx + radius * math.cos(a), cy + radius * math.sin(a)


def points(*xy):
    """"x,y x,y ..." for path data from pairs."""
    return " ".join(f"{num(x)} {num(y)}" for x, y in xy)


class Document:
    """One SVG picture of `width` × `height` points drawn in a `view` coordinate box."""

    def __init__(self, width, height, view=None, comment=None):
        self.width = width
        self.height = height
        self.view = view or (0, 0, width, height)
        self.comment = comment
        self.defs = []
        self.body = []
        self._ids = {}

    def _id(self, prefix):
        count = self._ids.get(prefix, 0) + 1
        self._ids[prefix] = count
        return f"{prefix}{count}"

    def linear(self, stops, x1=0, y1=0, x2=0, y2=1, units=None, transform=None):
        """A linear gradient; stops are (offset, colour) or (offset, colour, opacity)."""
        ident = self._id("l")
        self.defs.append(el("linearGradient", self._stops(stops), id=ident,
                            x1=float(x1), y1=float(y1), x2=float(x2), y2=float(y2),
                            gradientUnits=units, gradientTransform=transform))
        return f"url(#{ident})"

    def radial(self, stops, cx=0.5, cy=0.5, r=0.5, fx=None, fy=None, units=None):
        ident = self._id("r")
        self.defs.append(el("radialGradient", self._stops(stops), id=ident,
                            cx=float(cx), cy=float(cy), r=float(r),
                            fx=None if fx is None else float(fx),
                            fy=None if fy is None else float(fy), gradientUnits=units))
        return f"url(#{ident})"

    def clip(self, shape):
        ident = self._id("c")
        self.defs.append(el("clipPath", shape, id=ident))
        return f"url(#{ident})"

    @staticmethod
    def _stops(stops):
        out = []
        for stop in stops:
            offset, colour = stop[0], stop[1]
            opacity = stop[2] if len(stop) > 2 else None
            out.append(el("stop", offset=float(offset), stop_color=colour,
                          stop_opacity=None if opacity is None else float(opacity)))
        return out

    def add(self, *items):
        for item in items:
            if isinstance(item, (list, tuple)):
                self.body.extend(item)
            else:
                self.body.append(item)

    def text(self):
        vx, vy, vw, vh = self.view
        head = (f'<svg xmlns="http://www.w3.org/2000/svg" width="{num(self.width)}" '
                f'height="{num(self.height)}" viewBox="{num(vx)} {num(vy)} {num(vw)} {num(vh)}">')
        lines = [head]
        if self.comment:
            lines.append(f"  <!-- {self.comment} -->")
        if self.defs:
            lines.append("  <defs>")
            lines.extend("    " + d for d in self.defs)
            lines.append("  </defs>")
        lines.extend("  " + b for b in self.body)
        lines.append("</svg>")
        return "\n".join(lines) + "\n"
