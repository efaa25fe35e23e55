#!/usr/bin/env python3
"""Writes the app's pictures (resources/images/*.svg) and animations
(resources/animations/*.json) from the designs in this folder.

    tools/art/generate.py            # from the checkout's root or anywhere else

The files are committed; the build copies them and never runs this script. Every entry of
resources/registry.json needs a mood in cats.MOODS: the script stops with an error when one
has none, so a new catalogue entry cannot go out without its pictures.
"""

import json
import pathlib
import sys

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))

import animations  # noqa: E402
import cats  # noqa: E402
import emoji  # noqa: E402
import pictures  # noqa: E402

ROOT = HERE.parent.parent
IMAGES = ROOT / "resources" / "images"
ANIMATIONS = ROOT / "resources" / "animations"


def catalogue_icons():
    registry = json.loads((ROOT / "resources" / "registry.json").read_text(encoding="utf-8"))
    icons = []
    for asset in registry["assets"]:
        if asset["icon"] not in icons:
            icons.append(asset["icon"])
    missing = [icon for icon in icons if icon not in cats.MOODS]
    if missing:
        sys.exit(f"no design for the catalogue's icons: {', '.join(missing)}")
    return icons


def all_pictures():
    yield from emoji.pictures(catalogue_icons())
    yield "avatar_pet", pictures.avatar_pet()
    yield "avatar_human", pictures.avatar_human()
    yield from pictures.mode_faces()
    yield from pictures.mode_toggle()
    yield "splash_text", pictures.splash_text()
    yield "background_rays", pictures.background_rays()
    yield "avatar_background", pictures.avatar_background()
    yield "paw_bg_top", pictures.paw_background("top")
    yield "paw_bg_bottom", pictures.paw_background("bottom")
    yield from pictures.buttons()
    yield from pictures.tab_icons()
    yield from pictures.settings_icons()
    yield from pictures.ribbons()
    yield from pictures.alerts()
    yield from pictures.onboarding()


def write(path, text):
    if not path.exists() or path.read_text(encoding="utf-8") != text:
        path.write_text(text, encoding="utf-8")
        return True
    return False


def main():
    IMAGES.mkdir(parents=True, exist_ok=True)
    ANIMATIONS.mkdir(parents=True, exist_ok=True)
    changed = 0
    names = set()
    for name, document in all_pictures():
        if name in names:
            sys.exit(f"two designs are named {name}")
        names.add(name)
        changed += write(IMAGES / f"{name}.svg", document.text())
    for name, make in animations.ANIMATIONS.items():
        text = json.dumps(make(), separators=(",", ":")) + "\n"
        changed += write(ANIMATIONS / f"{name}.json", text)
    print(f"{len(names)} pictures and {len(animations.ANIMATIONS)} animations, {changed} changed")


if __name__ == "__main__":
    main()
