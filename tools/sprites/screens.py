"""The result screens' art (assets/Sprites/screen_*.png): the card every fail and success
screen stands on, the title ribbons, the bonus-progress cells and their covers, the revive
button with its countdown ring, the wide buttons, the stars and the trophy of the last level.

Drawn in the HUD's style (sprites.py): soft shadows, a darker rim, a body running from a light
top to a deeper bottom, and a gloss over the upper half.
"""

import os

from draw import Picture, capsule, circle, hex_colour, polygon, rounded_box, star, vertical

from sprites import GOLD_DARK, SHADOW, WHITE, button_disc, button_tile, with_alpha

CARD_RIM = hex_colour("#d5dbef")
SLOT_TOP, SLOT_BOTTOM, SLOT_RIM = hex_colour("#f1f3fa"), hex_colour("#dde2ef"), hex_colour("#c6cce0")
SLOT_MARK = hex_colour("#bcc3da")


def screen_card():
    """The card under each screen's texts and buttons, 800 x 1060 inside a soft shadow."""
    p = Picture(840, 1100)
    p.paint(rounded_box(420, 562, 800, 1060, 64), SHADOW, soft=16)
    body = rounded_box(420, 550, 800, 1060, 64)
    p.paint(body, vertical(WHITE, hex_colour("#e9edf8"), 20, 1080))
    p.paint(body - rounded_box(420, 550, 788, 1048, 58), CARD_RIM)
    return p


def ribbon(height, rim, top, bottom, tail):
    """A banner whose band is `height` high, with notched tails folded behind its ends."""
    h = height + 70
    p = Picture(820, h)
    cy = height / 2 + 30
    low = cy + height / 2
    for side in (-1, 1):
        outer = 410 + side * 400
        inner = 410 + side * 240
        notch = 410 + side * 350
        end = polygon([(inner, cy - height * 0.25), (outer, cy - height * 0.25), (notch, cy + height * 0.2),
                       (outer, low + 26), (inner, low + 26)])
        p.paint(end.moved(0, 6), SHADOW, soft=4)
        p.paint(end, tail)
        fold = polygon([(410 + side * 300, low - 2), (410 + side * 240, low - 2),
                        (410 + side * 240, low + 26)])
        p.paint(fold, tuple(c * 0.55 for c in tail[:3]) + (1.0,))
    band = rounded_box(410, cy, 620, height, 22)
    p.paint(band.moved(0, 6), SHADOW, soft=5)
    p.paint(band, rim)
    inside = rounded_box(410, cy - 3, 604, height - 14, 18)
    p.paint(inside, vertical(top, bottom, cy - height / 2, cy + height / 2))
    p.paint(inside & rounded_box(410, cy - height * 0.3, 620, height * 0.36, 12),
            (1.0, 1.0, 1.0, 0.16))
    return p


def screen_ribbon_fail():
    return ribbon(130, hex_colour("#a3202f"), hex_colour("#ff6a6a"), hex_colour("#e2364a"),
                  hex_colour("#c42a3c"))


def screen_ribbon_win():
    return ribbon(170, hex_colour("#d9700f"), hex_colour("#ffd45e"), hex_colour("#ff9426"),
                  hex_colour("#f08a1c"))


def cell(lit):
    p = Picture(120, 120)
    if lit:
        button_tile(p, 60, 60, 112, 112, 28, hex_colour("#d9700f"), hex_colour("#ffe95e"),
                    hex_colour("#ffaa1a"))
        mark = star(60, 58, 32, 14)
        p.paint(mark.moved(0, 3), (0.6, 0.3, 0.0, 0.35))
        p.paint(mark, WHITE)
    else:
        button_tile(p, 60, 60, 112, 112, 28, SLOT_RIM, SLOT_TOP, SLOT_BOTTOM)
        p.paint(star(60, 58, 30, 13).outline(5), SLOT_MARK)
    return p


def screen_cell():
    return cell(False)


def screen_cell_done():
    return cell(True)


def gift(p, cx, cy, box, ribbon_colour):
    lid = rounded_box(cx, cy - 12, 64, 18, 5)
    body = rounded_box(cx, cy + 14, 54, 36, 5)
    bow = circle(cx - 11, cy - 30, 9).outline(6) | circle(cx + 11, cy - 30, 9).outline(6)
    whole = lid | body | bow
    p.paint(whole.moved(0, 3), (0.1, 0.05, 0.3, 0.3))
    p.paint(body, box)
    p.paint(lid, box)
    p.paint(bow, ribbon_colour)
    p.paint((rounded_box(cx, cy + 4, 12, 70, 3) & (lid | body)), ribbon_colour)


def gift_cell(lit):
    p = Picture(120, 120)
    if lit:
        button_tile(p, 60, 60, 112, 112, 28, hex_colour("#4c34b3"), hex_colour("#b195ff"),
                    hex_colour("#7352ea"))
        gift(p, 60, 64, WHITE, hex_colour("#ffc21f"))
    else:
        button_tile(p, 60, 60, 112, 112, 28, SLOT_RIM, SLOT_TOP, SLOT_BOTTOM)
        gift(p, 60, 64, SLOT_MARK, hex_colour("#a7aec8"))
    return p


def screen_cell_gift():
    return gift_cell(False)


def screen_cell_gift_done():
    return gift_cell(True)


def heart(cx, cy, s):
    lobes = circle(cx - 11 * s, cy - 6 * s, 13 * s) | circle(cx + 11 * s, cy - 6 * s, 13 * s)
    point = polygon([(cx - 23.5 * s, cy - 1 * s), (cx + 23.5 * s, cy - 1 * s), (cx, cy + 24 * s)])
    return lobes | point


def screen_revive():
    """The round revive button; its caption sits in the lower half, under the heart."""
    p = Picture(260, 260)
    button_disc(p, 130, 130, 120, hex_colour("#22924c"), hex_colour("#6ae89a"),
                hex_colour("#23a955"))
    shape = heart(130, 88, 1.25)
    p.paint(shape.moved(0, 4), (0.0, 0.3, 0.1, 0.35))
    p.paint(shape, WHITE)
    return p


def screen_ring():
    """The countdown ring round the revive button, filled radially as time runs."""
    p = Picture(330, 330)
    p.paint(circle(165, 165, 150).outline(22), vertical(hex_colour("#ffd23f"),
                                                        hex_colour("#ff8a3d"), 10, 320))
    return p


def screen_ring_back():
    p = Picture(330, 330)
    p.paint(circle(165, 165, 150).outline(22), hex_colour("#dfe4f0"))
    return p


def pill_button(rim, top, bottom):
    p = Picture(520, 170)
    cx, cy, w, h = 260, 82, 500, 150
    r = h / 2
    ends = (cx - w / 2 + r, cx + w / 2 - r)
    p.paint(capsule(ends[0], cy + 8, ends[1], cy + 8, r), SHADOW, soft=6)
    p.paint(capsule(ends[0], cy, ends[1], cy, r), rim)
    body = capsule(ends[0], cy - 4, ends[1], cy - 4, r - 9)
    p.paint(body, vertical(top, bottom, cy - r, cy + r))
    p.paint(body & capsule(ends[0], cy - 36, ends[1], cy - 36, r * 0.42), (1.0, 1.0, 1.0, 0.16))
    return p


def screen_btn_green():
    return pill_button(hex_colour("#22924c"), hex_colour("#6ae89a"), hex_colour("#23a955"))


def screen_btn_orange():
    return pill_button(hex_colour("#c2352d"), hex_colour("#ffa04f"), hex_colour("#ff5a3a"))


def screen_pill():
    """The light band behind the best score."""
    p = Picture(480, 96)
    p.paint(capsule(48, 48, 432, 48, 42), hex_colour("#e7ebf7"))
    return p


def screen_stars():
    """Three stars over the success title, the middle one larger."""
    p = Picture(420, 170)
    for cx, cy, r, turn in ((90, 108, 52, -14), (210, 82, 74, 0), (330, 108, 52, 14)):
        shape = star(cx, cy, r, r * 0.48).grown(4).turned(turn, cx, cy)
        p.paint(shape.moved(0, 6), SHADOW, soft=5)
        p.paint(shape, hex_colour("#d9700f"))
        inner = star(cx, cy, r, r * 0.48).turned(turn, cx, cy)
        p.paint(inner, vertical(hex_colour("#fff09a"), hex_colour("#ffb01a"), cy - r, cy + r))
        p.paint(inner & circle(cx - r * 0.2, cy - r * 0.9, r * 0.8), (1.0, 1.0, 1.0, 0.25))
    return p


def screen_trophy():
    """The cup of the all-done screen, on a burst of light."""
    p = Picture(340, 340)
    cx, cy, s = 170, 160, 2.6
    p.paint(star(cx, cy, 165, 70, points=12), hex_colour("#ffe27a", 0.45), soft=10)
    bowl = (rounded_box(cx, cy - 22 * s, 58 * s, 22 * s, 4 * s) | circle(cx, cy - 12 * s, 27 * s))
    bowl = bowl & rounded_box(cx, cy - 6 * s, 64 * s, 54 * s, 4 * s)
    handles = (circle(cx - 30 * s, cy - 14 * s, 13 * s).outline(7 * s) |
               circle(cx + 30 * s, cy - 14 * s, 13 * s).outline(7 * s))
    stem = rounded_box(cx, cy + 24 * s, 12 * s, 20 * s, 3 * s)
    base = rounded_box(cx, cy + 38 * s, 48 * s, 14 * s, 5 * s)
    cup = bowl | handles | stem | base
    p.paint(cup.moved(0, 8), SHADOW, soft=5)
    p.paint(cup, vertical(hex_colour("#ffe066"), GOLD_DARK, cy - 34 * s, cy + 45 * s))
    p.paint(bowl & circle(cx - 14 * s, cy - 40 * s, 30 * s), (1.0, 1.0, 1.0, 0.22))
    p.paint(star(cx, cy - 14 * s, 13 * s, 6 * s), with_alpha(GOLD_DARK, 0.9))
    return p


def pictures():
    """The result screens' pictures: relative path under assets/ → function making it."""
    made = [screen_card, screen_ribbon_fail, screen_ribbon_win, screen_cell, screen_cell_done,
            screen_cell_gift, screen_cell_gift_done, screen_revive, screen_ring, screen_ring_back,
            screen_btn_green, screen_btn_orange, screen_pill, screen_stars, screen_trophy]
    return {os.path.join("Sprites", f.__name__ + ".png"): f for f in made}
