#!/usr/bin/env python3
"""Draws the game's 2-D art as PNG files: the main HUD's buttons, icons, coin, step markers and
backgrounds (assets/Sprites/), the shop's gun and target icons (assets/Textures/ui/) and the
program's icon (assets/Icons/).

    python3 tools/sprites/sprites.py            writes every picture under assets/
    python3 tools/sprites/sprites.py --check    says which committed pictures differ from what
                                                this tool draws (by more than one unit a
                                                channel), and exits 1 if any do
    python3 tools/sprites/sprites.py --only hud_btn_shoot ...   draws just those

Each picture is drawn at the size it is shown at on the 1080 × 1920 reference screen.
"""

import argparse
import math
import multiprocessing
import os
import sys

from draw import (Picture, arc, capsule, circle, hex_colour, polygon, polyline, read_png,
                  rounded_box, star, vertical)

ASSETS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets")

WHITE = (1.0, 1.0, 1.0, 1.0)
NAVY = hex_colour("#23264a")
SHADOW = (0.04, 0.05, 0.14, 0.35)
GOLD = hex_colour("#ffd23f")
GOLD_DARK = hex_colour("#e39a12")
ORANGE = hex_colour("#ff8a3d")
GREEN = hex_colour("#44d07a")


def with_alpha(colour, alpha):
    return colour[:3] + (alpha,)


def button_disc(p, cx, cy, r, rim, top, bottom):
    """A round button: a soft shadow, a darker rim, a body running from `top` to `bottom` and a
    gloss over its upper half."""
    p.paint(circle(cx, cy + r * 0.07, r), SHADOW, soft=r * 0.06)
    p.paint(circle(cx, cy, r), rim)
    body = circle(cx, cy - r * 0.04, r * 0.9)
    p.paint(body, vertical(top, bottom, cy - r, cy + r))
    p.paint(body & circle(cx, cy - r * 0.75, r * 0.95), (1.0, 1.0, 1.0, 0.16))


def button_tile(p, cx, cy, w, h, r, rim, top, bottom):
    """A rounded square button in the same style as button_disc."""
    p.paint(rounded_box(cx, cy + h * 0.04, w, h, r), SHADOW, soft=w * 0.035)
    p.paint(rounded_box(cx, cy, w, h, r), rim)
    body = rounded_box(cx, cy - h * 0.025, w * 0.9, h * 0.88, r * 0.82)
    p.paint(body, vertical(top, bottom, cy - h / 2, cy + h / 2))
    p.paint(body & rounded_box(cx, cy - h * 0.3, w, h * 0.42, r * 0.8), (1.0, 1.0, 1.0, 0.14))


def lightning(cx, cy, s):
    pts = [(10, -52), (-28, 8), (-4, 8), (-12, 52), (28, -10), (4, -10)]
    return polygon([(cx + x * s, cy + y * s) for x, y in pts])


# --- the HUD ---

def hud_btn_shoot():
    p = Picture(300, 300)
    cx, cy = 150, 146
    # A white ring keeps the button apart from whatever gun stands behind it.
    p.paint(circle(cx, cy + 8, 142), SHADOW, soft=6)
    p.paint(circle(cx, cy, 142), WHITE)
    button_disc(p, cx, cy, 132, hex_colour("#c2352d"), hex_colour("#ffa04f"),
                hex_colour("#ff4a4a"))
    ring = circle(cx, cy, 50).outline(13)
    ticks = (capsule(cx, cy - 88, cx, cy - 30, 7) | capsule(cx, cy + 30, cx, cy + 88, 7) |
             capsule(cx - 88, cy, cx - 30, cy, 7) | capsule(cx + 30, cy, cx + 88, cy, 7))
    sight = ring | ticks | circle(cx, cy, 10)
    p.paint(sight.moved(0, 4), (0.55, 0.08, 0.05, 0.35))
    p.paint(sight, WHITE)
    return p


def super_disc(rim, top, bottom, bolt, bolt_shadow):
    p = Picture(180, 180)
    cx, cy = 90, 88
    button_disc(p, cx, cy, 82, rim, top, bottom)
    shape = lightning(cx, cy, 1.05)
    if bolt_shadow:
        p.paint(shape.moved(0, 3), bolt_shadow)
    p.paint(shape, bolt)
    return p


def hud_super_ready():
    return super_disc(hex_colour("#d9700f"), hex_colour("#ffe95e"), hex_colour("#ff9d1a"), WHITE,
                      (0.6, 0.3, 0.0, 0.35))


def hud_super_back():
    return super_disc(hex_colour("#1c1f3d"), hex_colour("#474d80"), hex_colour("#2b3058"),
                      hex_colour("#6e76a8"), None)


def hud_super_dim():
    """Shown over the super-shot button while it charges: a faint veil and a track ring."""
    p = Picture(180, 180)
    p.paint(circle(90, 88, 74), (0.05, 0.06, 0.16, 0.18))
    p.paint(circle(90, 88, 78).outline(5), (1.0, 1.0, 1.0, 0.55))
    return p


def trophy(p, cx, cy):
    bowl = rounded_box(cx, cy - 22, 58, 22, 4) | circle(cx, cy - 12, 27)
    bowl = bowl & rounded_box(cx, cy - 6, 64, 54, 4)
    handles = circle(cx - 30, cy - 14, 13).outline(7) | circle(cx + 30, cy - 14, 13).outline(7)
    stem = rounded_box(cx, cy + 24, 12, 20, 3)
    base = rounded_box(cx, cy + 36, 44, 12, 5)
    cup = bowl | handles | stem | base
    p.paint(cup.moved(0, 3), (0.2, 0.1, 0.45, 0.35))
    p.paint(cup, vertical(hex_colour("#ffe066"), GOLD_DARK, cy - 34, cy + 42))
    p.paint(star(cx, cy - 14, 13, 6), with_alpha(GOLD_DARK, 0.9))


def hud_btn_task():
    p = Picture(150, 150)
    button_tile(p, 75, 75, 140, 140, 34, hex_colour("#4c34b3"), hex_colour("#a585ff"),
                hex_colour("#6b4ae3"))
    trophy(p, 75, 56)
    return p


def hud_btn_shop():
    p = Picture(150, 150)
    button_tile(p, 75, 75, 140, 140, 34, hex_colour("#0f7f6c"), hex_colour("#45e0c4"),
                hex_colour("#16a58c"))
    cx, cy = 75, 54
    basket = polygon([(cx - 34, cy - 20), (cx + 36, cy - 20), (cx + 26, cy + 12),
                      (cx - 24, cy + 12)]).grown(3)
    handle = polyline([(cx - 50, cy - 30), (cx - 40, cy - 30), (cx - 26, cy + 20),
                       (cx + 28, cy + 20)], 4)
    wheels = circle(cx - 16, cy + 33, 7) | circle(cx + 20, cy + 33, 7)
    cart = basket | handle | wheels
    p.paint(cart.moved(0, 3), (0.0, 0.25, 0.2, 0.35))
    p.paint(cart, WHITE)
    slots = (capsule(cx - 12, cy - 13, cx - 9, cy + 5, 3) | capsule(cx + 2, cy - 13, cx + 2, cy + 5, 3) |
             capsule(cx + 16, cy - 13, cx + 13, cy + 5, 3))
    p.paint(slots, hex_colour("#1fb89b"))
    return p


def gear(cx, cy, r):
    teeth = None
    for i in range(8):
        tooth = rounded_box(cx, cy - r, r * 0.5, r * 0.6, 3).turned(i * 45, cx, cy)
        teeth = tooth if teeth is None else teeth | tooth
    return (circle(cx, cy, r * 0.92) | teeth) - circle(cx, cy, r * 0.38)


def hud_btn_setting():
    p = Picture(128, 128)
    button_tile(p, 64, 64, 118, 118, 30, hex_colour("#bcc3dc"), WHITE, hex_colour("#dde2f2"))
    p.paint(gear(64, 61, 30), hex_colour("#3a3f6b"))
    return p


def switch_tile(on):
    p = Picture(104, 104)
    if on:
        button_tile(p, 52, 52, 96, 96, 26, hex_colour("#22924c"), hex_colour("#66e696"),
                    hex_colour("#2cb45e"))
    else:
        button_tile(p, 52, 52, 96, 96, 26, hex_colour("#7d8298"), hex_colour("#c9cddb"),
                    hex_colour("#9ba0b4"))
    return p


def slash(p, colour_under):
    p.paint(capsule(26, 24, 78, 76, 7), colour_under)
    p.paint(capsule(26, 24, 78, 76, 4), WHITE)


def speaker(cx, cy):
    return rounded_box(cx - 12, cy, 16, 24, 4) | polygon([(cx - 8, cy - 12), (cx + 10, cy - 26),
                                                         (cx + 10, cy + 26), (cx - 8, cy + 12)])


def hud_sound_on():
    p = switch_tile(True)
    cx, cy = 44, 49
    p.paint(speaker(cx, cy), WHITE)
    p.paint(arc(cx + 8, cy, 18, 42, 6, 0) | arc(cx + 8, cy, 30, 42, 6, 0), WHITE)
    return p


def hud_sound_off():
    p = switch_tile(False)
    cx, cy = 44, 49
    p.paint(speaker(cx, cy), WHITE)
    p.paint(capsule(64, 38, 82, 60, 3.5) | capsule(82, 38, 64, 60, 3.5), WHITE)
    return p


def phone(p, cx, cy, screen):
    p.paint(rounded_box(cx, cy, 32, 52, 8), WHITE)
    p.paint(rounded_box(cx, cy - 3, 22, 34, 3), screen)
    p.paint(circle(cx, cy + 20, 2.5), screen)


def shakes(cx, cy):
    left = polyline([(cx - 26, cy - 16), (cx - 32, cy - 8), (cx - 26, cy), (cx - 32, cy + 8),
                     (cx - 26, cy + 16)], 2.5)
    right = polyline([(cx + 26, cy - 16), (cx + 32, cy - 8), (cx + 26, cy), (cx + 32, cy + 8),
                      (cx + 26, cy + 16)], 2.5)
    return left | right


def hud_vibration_on():
    p = switch_tile(True)
    phone(p, 52, 49, hex_colour("#2cb45e"))
    p.paint(shakes(52, 49), WHITE)
    return p


def hud_vibration_off():
    p = switch_tile(False)
    phone(p, 52, 49, hex_colour("#9ba0b4"))
    slash(p, hex_colour("#9ba0b4"))
    return p


def coin(size):
    p = Picture(size, size)
    c = size / 2
    s = size / 96
    p.paint(circle(c, c, 45 * s), GOLD_DARK)
    p.paint(circle(c, c - 1.5 * s, 40 * s), vertical(hex_colour("#fff09a"), hex_colour("#ffc21f"),
                                                     c - 40 * s, c + 40 * s))
    p.paint(circle(c, c - 1.5 * s, 31 * s).outline(3.5 * s), with_alpha(GOLD_DARK, 0.75))
    p.paint(star(c, c - 1.5 * s, 18 * s, 8 * s), GOLD_DARK)
    p.paint(circle(c, c - 1.5 * s, 40 * s) & circle(c - 14 * s, c - 22 * s, 22 * s),
            (1.0, 1.0, 1.0, 0.3))
    return p


def hud_coin():
    return coin(96)


def hud_step_todo():
    p = Picture(64, 64)
    p.paint(circle(32, 32, 25), (1.0, 1.0, 1.0, 0.22))
    p.paint(circle(32, 32, 25).outline(5), (1.0, 1.0, 1.0, 0.9))
    return p


def hud_step_current():
    p = Picture(64, 64)
    p.paint(circle(32, 33, 29), (0.04, 0.05, 0.14, 0.25), soft=2)
    p.paint(circle(32, 32, 28), WHITE)
    p.paint(circle(32, 32, 22).outline(6), ORANGE)
    p.paint(circle(32, 32, 9), ORANGE)
    return p


def hud_step_done():
    p = Picture(64, 64)
    p.paint(circle(32, 33, 29), (0.04, 0.05, 0.14, 0.25), soft=2)
    p.paint(circle(32, 32, 28), WHITE)
    p.paint(circle(32, 32, 23), vertical(hex_colour("#6ae89a"), hex_colour("#2cb45e"), 9, 55))
    p.paint(polyline([(20, 33), (28, 41), (44, 24)], 3.6), WHITE)
    return p


def level_disc(rim, top, bottom):
    p = Picture(124, 124)
    p.paint(circle(62, 66, 58), SHADOW, soft=4)
    p.paint(circle(62, 62, 58), rim)
    p.paint(circle(62, 62, 51), vertical(top, bottom, 11, 113))
    p.paint(circle(62, 62, 51) & circle(62, 20, 56), (1.0, 1.0, 1.0, 0.14))
    return p


def hud_level_current():
    return level_disc(WHITE, hex_colour("#ffa04f"), hex_colour("#ff5a3a"))


def hud_level_next():
    return level_disc(hex_colour("#c5cbe0"), WHITE, hex_colour("#e4e8f5"))


def hud_strip():
    p = Picture(560, 34)
    p.paint(rounded_box(280, 17, 556, 24, 12), (0.06, 0.07, 0.18, 0.5))
    return p


def hud_pill():
    p = Picture(300, 104)
    p.paint(rounded_box(150, 52, 296, 96, 48), (0.06, 0.07, 0.18, 0.55))
    return p


def hud_panel():
    p = Picture(140, 360)
    p.paint(rounded_box(70, 184, 128, 344, 34), SHADOW, soft=5)
    p.paint(rounded_box(70, 180, 128, 344, 34), (1.0, 1.0, 1.0, 0.94))
    p.paint(capsule(40, 180, 100, 180, 2), (0.14, 0.15, 0.29, 0.15))
    return p


def hud_dot():
    """The dot on the Tasks button while a reward waits."""
    p = Picture(48, 48)
    p.paint(circle(24, 25, 21), SHADOW, soft=2)
    p.paint(circle(24, 24, 20), WHITE)
    p.paint(circle(24, 24, 15), vertical(hex_colour("#ff6b5a"), hex_colour("#e0302a"), 9, 39))
    return p


def hud_hint_ring():
    """The ring that pulses round the shoot button until the first shot."""
    p = Picture(360, 360)
    p.paint(circle(180, 180, 168).outline(9), with_alpha(GOLD, 0.95), soft=3)
    p.paint(circle(180, 180, 150).outline(4), (1.0, 1.0, 1.0, 0.7))
    return p


def hud_bonus_banner():
    """What stands on the step strip in a bonus level."""
    p = Picture(420, 76)
    p.paint(rounded_box(210, 40, 412, 66, 33), SHADOW, soft=3)
    p.paint(rounded_box(210, 37, 412, 66, 33), hex_colour("#fff3c4"))
    p.paint(rounded_box(210, 38, 402, 56, 28), vertical(GOLD, GOLD_DARK, 10, 66))
    p.paint(rounded_box(210, 24, 380, 22, 11), (1.0, 1.0, 1.0, 0.2))
    return p


# --- the shop's icons ---

GUNS = {
    1: ("#e8524a", "cannon"),
    2: ("#2fb3a9", "gauss"),
    3: ("#8a6cf0", "laser"),
    4: ("#5fb86a", "mortar"),
    5: ("#ff8a3d", "rocket"),
    6: ("#9aa5b5", "machinegun"),
}

TARGETS = {
    1: ("#e84a5f", "#fff7e8", "rings"),
    2: ("#3f8efc", "#ffd166", "rings"),
    3: ("#2ec4b6", "#fff7e8", "cross"),
    4: ("#ff9f1c", "#ffbf69", "star"),
    5: ("#9b5de5", "#f15bb5", "rings"),
    6: ("#ef476f", "#ffd166", "hexagon"),
    7: ("#06d6a0", "#118ab2", "cross"),
    8: ("#d62828", "#fcbf49", "star"),
}


def tile(p, colour):
    top = tuple(min(1.0, c * 0.55 + 0.45) for c in colour[:3]) + (1.0,)
    button_tile(p, 100, 100, 188, 188, 40, tuple(c * 0.6 for c in colour[:3]) + (1.0,), top,
                colour)


def gun_icon(number):
    colour_text, kind = GUNS[number]
    colour = hex_colour(colour_text)
    dark = hex_colour("#3c4658")
    cream = hex_colour("#f7efe0")
    p = Picture(200, 200)
    tile(p, colour)
    cx, cy = 92, 112
    tilt = -60 if kind == "mortar" else -18

    def barrel(shape):
        return shape.turned(tilt, cx, cy)

    if kind == "cannon":
        barrels = barrel(rounded_box(cx + 42, cy, 70, 26, 8) | rounded_box(cx + 78, cy, 12, 32, 4))
    elif kind == "gauss":
        coils = None
        for i in range(3):
            coil = rounded_box(cx + 34 + i * 17, cy, 9, 30, 3)
            coils = coil if coils is None else coils | coil
        barrels = barrel(rounded_box(cx + 48, cy, 80, 14, 6)) | barrel(coils)
    elif kind == "laser":
        barrels = barrel(rounded_box(cx + 50, cy, 88, 10, 5) | rounded_box(cx + 28, cy, 34, 22, 6))
    elif kind == "mortar":
        barrels = barrel(rounded_box(cx + 30, cy, 52, 34, 10))
    elif kind == "rocket":
        barrels = barrel(rounded_box(cx + 36, cy, 62, 48, 10))
    else:
        barrels = barrel(rounded_box(cx + 46, cy - 11, 76, 8, 4) | rounded_box(cx + 46, cy, 76, 8, 4) |
                         rounded_box(cx + 46, cy + 11, 76, 8, 4) | rounded_box(cx + 22, cy, 24, 38, 6))
    body = circle(cx, cy, 30)
    base = rounded_box(cx, cy + 40, 88, 26, 10)
    whole = barrels | body | base
    p.paint(whole.moved(0, 5), (0.05, 0.06, 0.15, 0.35))
    p.paint(base, dark)
    p.paint(barrels, cream)
    if kind == "rocket":
        for dx, dy in ((-12, -12), (12, -12), (-12, 12), (12, 12)):
            p.paint(circle(cx + 52 + dx, cy + dy, 7).turned(tilt, cx, cy), dark)
    if kind == "laser":
        tip = (cx + 96 * math.cos(math.radians(tilt)), cy + 96 * math.sin(math.radians(tilt)))
        p.paint(circle(*tip, 12), hex_colour("#ff6fae", 0.6), soft=6)
        p.paint(circle(*tip, 6), hex_colour("#c4f0ff"))
    p.paint(body, vertical(cream, hex_colour("#d9cfbd"), cy - 30, cy + 30))
    p.paint(circle(cx, cy, 13), colour)
    return p


def target_icon(number):
    outer_text, inner_text, kind = TARGETS[number]
    outer, inner = hex_colour(outer_text), hex_colour(inner_text)
    p = Picture(200, 200)
    tile(p, hex_colour("#3c4658"))
    cx, cy = 100, 96
    p.paint(circle(cx, cy + 6, 70), (0.02, 0.03, 0.1, 0.4), soft=4)
    if kind == "hexagon":
        corners = [(cx + 72 * math.cos(math.radians(30 + 60 * i)),
                    cy + 72 * math.sin(math.radians(30 + 60 * i))) for i in range(6)]
        plate = polygon(corners).grown(-4).grown(4)
    else:
        plate = circle(cx, cy, 70)
    p.paint(plate, outer)
    for i, r in enumerate((54, 38, 22)):
        p.paint(circle(cx, cy, r), inner if i % 2 == 0 else outer)
    if kind == "cross":
        p.paint((capsule(cx - 62, cy, cx + 62, cy, 3) | capsule(cx, cy - 62, cx, cy + 62, 3)),
                with_alpha(hex_colour("#1f2430"), 0.45))
    if kind == "star":
        p.paint(star(cx, cy, 19, 8), outer)
    else:
        p.paint(circle(cx, cy, 9), hex_colour("#1f2430", 0.85))
    p.paint(plate & circle(cx - 20, cy - 60, 60), (1.0, 1.0, 1.0, 0.16))
    return p


# --- the program's icon (the desktop's menus, the phone's launcher) ---

def app_icon():
    """A target struck through by the gun's sight, on a sky-blue tile."""
    p = Picture(256, 256)
    cx, cy = 128, 128
    p.paint(rounded_box(cx, cy + 4, 236, 236, 52), SHADOW, soft=5)
    p.paint(rounded_box(cx, cy, 236, 236, 52), vertical(hex_colour("#8fd3ff"),
                                                        hex_colour("#3f8fe0"), 10, 246))
    for i, r in enumerate((84, 62, 40, 18)):
        p.paint(circle(cx, cy, r), hex_colour("#e8413a") if i % 2 == 0 else WHITE)
    ticks = (capsule(cx, cy - 112, cx, cy - 66, 8) | capsule(cx, cy + 66, cx, cy + 112, 8) |
             capsule(cx - 112, cy, cx - 66, cy, 8) | capsule(cx + 66, cy, cx + 112, cy, 8))
    p.paint(ticks.moved(0, 3), (0.05, 0.1, 0.3, 0.35))
    p.paint(ticks, WHITE)
    p.paint(rounded_box(cx, cy - 70, 200, 80, 40) & rounded_box(cx, cy, 236, 236, 52),
            (1.0, 1.0, 1.0, 0.12))
    return p


def pictures():
    """Every picture the tool draws: relative path under assets/ → function making it."""
    hud = [hud_btn_shoot, hud_super_ready, hud_super_back, hud_super_dim, hud_btn_task,
           hud_btn_shop, hud_btn_setting, hud_sound_on, hud_sound_off, hud_vibration_on,
           hud_vibration_off, hud_coin, hud_step_todo, hud_step_current, hud_step_done,
           hud_level_current, hud_level_next, hud_strip, hud_pill, hud_panel, hud_dot,
           hud_hint_ring, hud_bonus_banner]
    made = {os.path.join("Sprites", f.__name__ + ".png"): f for f in hud}
    made[os.path.join("Icons", "veltrap.png")] = app_icon
    for n in GUNS:
        made[os.path.join("Textures", "ui", f"gun_{n}.png")] = lambda n=n: gun_icon(n)
    for n in TARGETS:
        made[os.path.join("Textures", "ui", f"target_{n}.png")] = lambda n=n: target_icon(n)
    import screens  # here, not at the top: it draws with this module's helpers
    made.update(screens.pictures())
    import shop
    made.update(shop.pictures())
    return made


def same_picture(path, picture):
    """Whether the PNG at `path` is `picture`, allowing one unit a channel for the last bits of
    the maths library."""
    try:
        with open(path, "rb") as f:
            committed = read_png(f.read())
    except OSError:
        return False
    if not committed or committed[:2] != (picture.width, picture.height):
        return False
    return all(abs(a - b) <= 1 for a, b in zip(committed[2], picture.rgba()))


def draw_one(job):
    """Draws one picture and writes it, or compares it with the committed file; gives the
    relative path when it differs (with --check) and None otherwise."""
    relative, assets, check = job
    picture = pictures()[relative]()
    picture.bleed()
    path = os.path.join(assets, relative)
    if check:
        return None if same_picture(path, picture) else relative
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(picture.png())
    print(f"wrote {relative} ({picture.width} x {picture.height})")
    return None


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--check", action="store_true",
                        help="compare with the committed files instead of writing them")
    parser.add_argument("--only", nargs="+", metavar="NAME", help="draw only these pictures")
    parser.add_argument("--assets", default=ASSETS, help="the asset folder")
    args = parser.parse_args(argv)

    jobs = [(relative, args.assets, args.check) for relative in sorted(pictures())
            if not args.only or os.path.splitext(os.path.basename(relative))[0] in args.only]
    # The drawing is pure Python and slow for the big cards, so the pictures are drawn side by
    # side, one process each core.
    with multiprocessing.Pool(min(len(jobs), os.cpu_count() or 1) or 1) as pool:
        different = [r for r in pool.map(draw_one, jobs, chunksize=1) if r]
    if different:
        print("differ from what the tool draws: " + ", ".join(different), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
