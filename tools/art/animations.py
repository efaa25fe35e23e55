"""The screens' Lottie animations: "pulse" (rings that swell out from behind the avatar),
"bolt" (a lightning bolt that zaps) and "waveform" (bars that bounce while the app listens).
Each loops seamlessly: every animated value is the same at the last frame boundary as at the
first, and rings that are born again do so hidden behind the avatar.
"""

import math

FPS = 30


def colour(hex_text, alpha=1.0):
    hex_text = hex_text.lstrip("#")
    return [round(int(hex_text[i:i + 2], 16) / 255, 4) for i in (0, 2, 4)] + [alpha]


def static(value):
    return {"a": 0, "k": value}


def animated(keys):
    """Keyframes from (frame, value, hold) triples, eased linearly; the last one ends."""
    frames = []
    for index, (time, value, hold) in enumerate(keys):
        value = value if isinstance(value, list) else [value]
        key = {"t": time, "s": value}
        if index < len(keys) - 1:
            if hold:
                key["h"] = 1
            else:
                dims = len(value)
                key["o"] = {"x": [0.0] * dims, "y": [0.0] * dims}
                key["i"] = {"x": [1.0] * dims, "y": [1.0] * dims}
        frames.append(key)
    return {"a": 1, "k": frames}


def smooth(keys):
    """Keyframes from (frame, value) pairs with ease-in-out between them."""
    frames = []
    for index, (time, value) in enumerate(keys):
        value = value if isinstance(value, list) else [value]
        key = {"t": time, "s": value}
        if index < len(keys) - 1:
            dims = len(value)
            key["o"] = {"x": [0.42] * dims, "y": [0.0] * dims}
            key["i"] = {"x": [0.58] * dims, "y": [1.0] * dims}
        frames.append(key)
    return {"a": 1, "k": frames}


def group_transform(position=(0, 0), anchor=(0, 0), scale=None, rotation=None, opacity=None):
    return {
        "ty": "tr",
        "p": static(list(position)),
        "a": static(list(anchor)),
        "s": scale or static([100, 100]),
        "r": rotation or static(0),
        "o": opacity or static(100),
        "sk": static(0),
        "sa": static(0),
    }


def fill(hex_text, opacity=100):
    return {"ty": "fl", "c": static(colour(hex_text)), "o": opacity if isinstance(opacity, dict)
            else static(opacity), "r": 1}


def stroke(hex_text, width, opacity=100):
    return {"ty": "st", "c": static(colour(hex_text)), "o": static(opacity), "w": static(width),
            "lc": 2, "lj": 2, "ml": 4}


def linear_fill(start, end, stops):
    """A gradient fill from point `start` to `end`; stops are (offset, hex)."""
    flat = []
    for offset, hex_text in stops:
        flat += [offset] + colour(hex_text)[:3]
    return {"ty": "gf", "o": static(100), "r": 1, "t": 1, "s": static(list(start)),
            "e": static(list(end)), "g": {"p": len(stops), "k": static(flat)}}


def ellipse(size):
    return {"ty": "el", "d": 1, "p": static([0, 0]), "s": static([size, size])}


def rounded_rect(width, height, radius):
    return {"ty": "rc", "d": 1, "p": static([0, 0]),
            "s": width if isinstance(width, dict) else static([width, height]),
            "r": static(radius)}


def polygon(corners):
    zero = [[0, 0] for _ in corners]
    return {"ty": "sh", "d": 1, "ks": static({"i": zero, "o": zero, "v": [list(c) for c in corners],
                                               "c": True})}


def group(name, items, transform):
    return {"ty": "gr", "nm": name, "it": items + [transform]}


def layer(index, name, shapes, frames, position, scale=None, opacity=None, rotation=None):
    return {
        "ddd": 0, "ind": index, "ty": 4, "nm": name, "sr": 1, "ao": 0, "bm": 0,
        "ks": {
            "o": opacity or static(100),
            "r": rotation or static(0),
            "p": static([position[0], position[1], 0]),
            "a": static([0, 0, 0]),
            "s": scale or static([100, 100, 100]),
        },
        "shapes": shapes, "ip": 0, "op": frames, "st": 0,
    }


def composition(name, width, height, frames, layers):
    return {"v": "5.7.4", "fr": FPS, "ip": 0, "op": frames, "w": width, "h": height, "nm": name,
            "ddd": 0, "assets": [], "layers": layers}


# ---------------------------------------------------------------------------------------------

def pulse():
    """Rings swell from the middle and fade, one every second; a soft glow breathes under
    them. A ring starts at 40 % of the width, hidden behind the avatar drawn over it."""
    size, frames = 393, 90
    rings = 3
    layers = []
    for ring in range(rings):
        phase = frames * ring // rings

        def at(u):
            return 40 + 58 * u, 90 * (1 - u)

        keys_scale, keys_opacity = [], []
        # From frame 0 at the ring's phase, out to the edge, then born again in the middle.
        u0 = phase / frames
        wrap = frames - phase
        steps = 6
        for k in range(steps + 1):
            t = wrap * k / steps
            u = u0 + (1 - u0) * k / steps
            s, o = at(u)
            keys_scale.append((round(t, 3), [round(s, 3)] * 3, False))
            keys_opacity.append((round(t, 3), round(o, 3), False))
        if phase:
            keys_scale[-1] = (keys_scale[-1][0], keys_scale[-1][1], True)
            keys_opacity[-1] = (keys_opacity[-1][0], keys_opacity[-1][1], True)
            rest = [(wrap + 0.001 + (phase - 0.001) * k / steps, u0 * k / steps) for k in range(steps + 1)]
            for t, u in rest:
                s, o = at(u)
                keys_scale.append((round(t, 3), [round(s, 3)] * 3, False))
                keys_opacity.append((round(t, 3), round(o, 3), False))
        ring_shape = group("ring", [ellipse(size - 8), fill("#ffffff", 22), stroke("#ffffff", 4)],
                           group_transform())
        layers.append(layer(ring + 1, f"ring {ring + 1}", [ring_shape], frames, (size / 2, size / 2),
                            scale=animated(keys_scale), opacity=animated(keys_opacity)))
    glow_scale = smooth([(0, [50, 50, 100]), (45, [56, 56, 100]), (90, [50, 50, 100])])
    glow = group("glow", [ellipse(size), fill("#ffd6ec", 40)], group_transform())
    layers.append(layer(rings + 1, "glow", [glow], frames, (size / 2, size / 2), scale=glow_scale))
    return composition("pulse", size, size, frames, layers)


BOLT = [(60, 4), (14, 74), (44, 74), (32, 126), (80, 50), (50, 50), (68, 4)]


def bolt():
    """A golden lightning bolt that zaps: a quick swell with a white flash, a wiggle, rest."""
    width, height, frames = 92, 130, 36
    centre = (46, 65)
    # The bolt keeps clear of the edges so its halo and its swell stay inside the frame.
    bolt_points = [(round((x - centre[0]) * 0.8, 2), round((y - centre[1]) * 0.8, 2)) for x, y in BOLT]
    body = group("bolt", [
        polygon(bolt_points),
        stroke("#ffffff", 6),
        linear_fill((0, -60), (0, 60), [(0, "#fff3a6"), (0.5, "#ffd34a"), (1, "#ff9f1c")]),
    ], group_transform())
    flash = group("flash", [polygon(bolt_points), fill("#ffffff")],
                  group_transform(opacity=animated([(0, 0, False), (3, 85, False), (9, 0, False),
                                                    (frames, 0, False)])))
    halo = group("halo", [polygon(bolt_points), stroke("#ffffff", 16, 35)], group_transform())
    scale = smooth([(0, [90, 90, 100]), (4, [104, 104, 100]), (10, [96, 96, 100]),
                    (16, [100, 100, 100]), (30, [92, 92, 100]), (frames, [90, 90, 100])])
    rotation = smooth([(0, 0), (5, -5), (11, 4), (18, 0), (frames, 0)])
    return composition("bolt", width, height, frames, [
        layer(1, "flash", [flash], frames, centre, scale=scale, rotation=rotation),
        layer(2, "bolt", [body], frames, centre, scale=scale, rotation=rotation),
        layer(3, "halo", [halo], frames, centre, scale=scale, rotation=rotation),
    ])


def waveform():
    """Thirteen rounded bars, tallest in the middle, bouncing in a wave that travels across."""
    width, height, frames = 246, 85, 60
    bars, bar_width, gap = 13, 10, 8
    left = (width - (bars * bar_width + (bars - 1) * gap)) / 2 + bar_width / 2
    layers = []
    for i in range(bars):
        envelope = 0.35 + 0.65 * math.sin(math.pi * (i + 0.5) / bars)
        keys = []
        for step in range(13):
            t = frames * step / 12
            phase = 2 * math.pi * t / frames
            level = 0.55 + 0.3 * math.sin(phase + i * 0.75) + 0.15 * math.sin(2 * phase - i * 1.3)
            h = bar_width + (height - 6 - bar_width) * envelope * max(0.0, min(1.0, level))
            keys.append((round(t, 3), [bar_width, round(h, 2)], False))
        bar = group("bar", [
            rounded_rect(animated(keys), None, bar_width / 2),
            stroke("#7b2ff7", 2.5, 85),
            fill("#ffffff"),
        ], group_transform())
        x = left + i * (bar_width + gap)
        layers.append(layer(i + 1, f"bar {i + 1}", [bar], frames, (round(x, 2), height / 2)))
    return composition("waveform", width, height, frames, layers)


ANIMATIONS = {"pulse": pulse, "bolt": bolt, "waveform": waveform}
