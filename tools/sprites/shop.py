"""The shop's and the achievements screen's pictures (assets/Sprites/shop_*.png, task_*.png), in
the main HUD's look: rounded tiles with a darker rim, a glossy upper half and soft shadows.

Large panels are drawn at half the size they are shown at; their edges stay soft when scaled.
"""

import os

from draw import Picture, capsule, circle, hex_colour, polygon, polyline, rounded_box, star, vertical
from sprites import GOLD, GOLD_DARK, SHADOW, WHITE, button_tile, coin, with_alpha

PANEL_TOP = hex_colour("#f4f1ff")
PANEL_BOTTOM = hex_colour("#e3e7f7")
HEADER = hex_colour("#6b4ae3")


def panel(width, height, radius, header):
    """A screen's panel: a white body on a soft shadow, with a coloured band of `header` pixels
    along its top edge."""
    p = Picture(width, height)
    cx, cy = width / 2, height / 2
    w, h = width - 16, height - 20
    p.paint(rounded_box(cx, cy + 6, w, h, radius), SHADOW, soft=6)
    body = rounded_box(cx, cy, w, h, radius)
    p.paint(body, vertical(PANEL_TOP, PANEL_BOTTOM, cy - h / 2, cy + h / 2))
    top = cy - h / 2
    band = body & rounded_box(cx, top + header / 2, w, header, 0.01)
    p.paint(band, vertical(hex_colour("#8f73ff"), HEADER, top, top + header))
    p.paint(band & rounded_box(cx, top + header * 0.25, w, header * 0.5, 0.01),
            (1.0, 1.0, 1.0, 0.12))
    p.paint(body.outline(4), with_alpha(hex_colour("#4c34b3"), 0.9))
    return p


def shop_panel():
    return panel(490, 720, 34, 92)


def shop_list_back():
    p = Picture(450, 520)
    box = rounded_box(225, 260, 440, 510, 22)
    p.paint(box, hex_colour("#d5daf0"))
    p.paint(box.outline(3), with_alpha(hex_colour("#b7bfe0"), 1.0))
    return p


def tab(top, bottom, rim):
    p = Picture(360, 120)
    button_tile(p, 180, 60, 350, 110, 40, rim, top, bottom)
    return p


def shop_tab_on():
    return tab(hex_colour("#ffc46b"), hex_colour("#ff8a3d"), hex_colour("#d9700f"))


def shop_tab_off():
    return tab(hex_colour("#7d86c2"), hex_colour("#565f9c"), hex_colour("#3b4175"))


def shop_btn_close():
    p = Picture(116, 116)
    c = 58
    p.paint(circle(c, c + 4, 52), SHADOW, soft=4)
    p.paint(circle(c, c, 52), WHITE)
    p.paint(circle(c, c - 1, 44), vertical(hex_colour("#ff7a6b"), hex_colour("#e8334a"), 14, 102))
    p.paint(circle(c, c - 1, 44) & circle(c, c - 30, 40), (1.0, 1.0, 1.0, 0.18))
    cross = capsule(c - 17, c - 18, c + 17, c + 16, 7) | capsule(c + 17, c - 18, c - 17, c + 16, 7)
    p.paint(cross.moved(0, 3), (0.5, 0.05, 0.1, 0.35))
    p.paint(cross, WHITE)
    return p


def card(width, height):
    p = Picture(width, height)
    cx, cy = width / 2, height / 2
    p.paint(rounded_box(cx, cy + 5, width - 14, height - 16, 30), SHADOW, soft=5)
    p.paint(rounded_box(cx, cy, width - 14, height - 16, 30), hex_colour("#c9cfe8"))
    body = rounded_box(cx, cy - 2, width - 22, height - 26, 25)
    p.paint(body, vertical(WHITE, hex_colour("#f0f2fb"), 0, height))
    return p


def shop_item_back():
    return card(270, 300)


def padlock(p, cx, cy, s, colour):
    shackle = capsule(cx - 16 * s, cy - 6 * s, cx - 16 * s, cy - 22 * s, 6 * s) | \
        capsule(cx + 16 * s, cy - 6 * s, cx + 16 * s, cy - 22 * s, 6 * s)
    arch = circle(cx, cy - 22 * s, 16 * s).outline(12 * s) & rounded_box(cx, cy - 34 * s, 60 * s,
                                                                         26 * s, 0.01)
    body = rounded_box(cx, cy + 14 * s, 60 * s, 46 * s, 10 * s)
    p.paint((shackle | arch | body).moved(0, 3 * s), (0.02, 0.03, 0.1, 0.35))
    p.paint(shackle | arch, colour)
    p.paint(body, vertical(GOLD, GOLD_DARK, cy - 9 * s, cy + 37 * s))
    p.paint(circle(cx, cy + 10 * s, 6 * s) | capsule(cx, cy + 10 * s, cx, cy + 24 * s, 3 * s),
            hex_colour("#8a4d00"))


def shop_item_mystery():
    """A locked gun: a dark tile with a question mark and a padlock."""
    p = Picture(200, 200)
    button_tile(p, 100, 100, 188, 188, 40, hex_colour("#1c1f3d"), hex_colour("#5a6196"),
                hex_colour("#2b3058"))
    mark = (polyline([(72, 70), (78, 52), (100, 44), (122, 52), (128, 70), (122, 86), (100, 98),
                      (100, 116)], 10) | circle(100, 140, 10))
    p.paint(mark.moved(0, 4), (0.02, 0.03, 0.1, 0.4))
    p.paint(mark, with_alpha(WHITE, 0.92))
    padlock(p, 150, 150, 0.75, hex_colour("#c9cddb"))
    return p


def shop_item_lock():
    """Laid over a locked target's icon: a veil and a padlock."""
    p = Picture(200, 200)
    p.paint(rounded_box(100, 100, 176, 176, 34), (0.06, 0.07, 0.18, 0.45))
    padlock(p, 100, 100, 1.2, hex_colour("#e4e8f5"))
    return p


def shop_item_pick():
    """The highlight of a picked or chosen entry: a glowing gold frame round the card."""
    p = Picture(270, 300)
    frame = rounded_box(135, 150, 252, 282, 30)
    p.paint(frame.outline(14), with_alpha(GOLD, 0.55), soft=7)
    p.paint(frame.outline(9), GOLD)
    p.paint(frame.outline(3), with_alpha(WHITE, 0.8))
    for x, y, r in ((22, 30, 12), (250, 266, 10), (246, 34, 8)):
        p.paint(star(x, y, r, r * 0.42), WHITE)
    return p


def wide_button(top, bottom, rim):
    p = Picture(420, 150)
    button_tile(p, 210, 75, 410, 140, 44, rim, top, bottom)
    return p


def play_sign(p, cx, cy, s, colour):
    screen = rounded_box(cx, cy, 64 * s, 48 * s, 10 * s)
    p.paint(screen.moved(0, 3 * s), (0.0, 0.2, 0.1, 0.35))
    p.paint(screen, WHITE)
    p.paint(polygon([(cx - 8 * s, cy - 13 * s), (cx + 14 * s, cy), (cx - 8 * s, cy + 13 * s)]),
            colour)


def shop_btn_watch():
    p = wide_button(hex_colour("#66e696"), hex_colour("#2cb45e"), hex_colour("#22924c"))
    play_sign(p, 78, 72, 1.2, hex_colour("#2cb45e"))
    return p


def dice(p, cx, cy, s):
    face = rounded_box(cx, cy, 62 * s, 62 * s, 14 * s).turned(-12, cx, cy)
    p.paint(face.moved(0, 4 * s), (0.3, 0.1, 0.0, 0.35))
    p.paint(face, WHITE)
    for dx, dy in ((-15, -15), (15, 15), (0, 0), (15, -15), (-15, 15)):
        p.paint(circle(cx + dx * s, cy + dy * s, 6 * s).turned(-12, cx, cy), hex_colour("#d9700f"))


def shop_btn_unlock():
    p = wide_button(hex_colour("#ffd46b"), hex_colour("#ff8a3d"), hex_colour("#d9700f"))
    dice(p, 74, 72, 1.15)
    return p


def shop_btn_price():
    p = Picture(220, 76)
    button_tile(p, 110, 38, 214, 70, 32, hex_colour("#d9700f"), hex_colour("#ffd46b"),
                hex_colour("#ff8a3d"))
    return p


def shop_coin():
    return coin(56)


# --- the achievements screen ---

def task_item_back():
    return card(900, 210)


def task_medal():
    p = Picture(120, 120)
    c = 60
    ribbon = polygon([(38, 60), (30, 112), (46, 102), (56, 116), (60, 62)]) | \
        polygon([(82, 60), (90, 112), (74, 102), (64, 116), (60, 62)])
    p.paint(ribbon, hex_colour("#8f73ff"))
    p.paint(circle(c, 50, 42), SHADOW, soft=3)
    p.paint(circle(c, 48, 40), GOLD_DARK)
    p.paint(circle(c, 46, 35), vertical(hex_colour("#fff09a"), hex_colour("#ffc21f"), 11, 81))
    p.paint(star(c, 47, 22, 10), GOLD_DARK)
    p.paint(circle(c, 46, 35) & circle(48, 26, 22), (1.0, 1.0, 1.0, 0.3))
    return p


def task_bar_back():
    p = Picture(460, 40)
    p.paint(rounded_box(230, 20, 456, 36, 18), hex_colour("#c9cfe8"))
    p.paint(rounded_box(230, 21, 448, 28, 14), hex_colour("#a9b1d6"))
    return p


def task_bar_fill():
    p = Picture(460, 40)
    bar = rounded_box(230, 21, 448, 28, 14)
    p.paint(bar, vertical(hex_colour("#8af0b0"), hex_colour("#2cb45e"), 7, 35))
    p.paint(bar & rounded_box(230, 13, 448, 12, 6), (1.0, 1.0, 1.0, 0.25))
    return p


def small_button(top, bottom, rim):
    p = Picture(130, 84)
    button_tile(p, 65, 42, 126, 78, 30, rim, top, bottom)
    return p


def task_btn_claim():
    p = small_button(hex_colour("#66e696"), hex_colour("#2cb45e"), hex_colour("#22924c"))
    tick = polyline([(44, 40), (58, 54), (86, 26)], 7)
    p.paint(tick.moved(0, 3), (0.0, 0.25, 0.1, 0.35))
    p.paint(tick, WHITE)
    return p


def task_btn_double():
    p = small_button(hex_colour("#a585ff"), hex_colour("#6b4ae3"), hex_colour("#4c34b3"))
    play_sign(p, 40, 38, 0.62, hex_colour("#6b4ae3"))
    return p


def task_claimed():
    """The claimed mark: a green stamp with a tick, slightly turned."""
    p = Picture(230, 90)
    turn = -6
    outer = rounded_box(115, 45, 214, 72, 26).turned(turn, 115, 45)
    p.paint(outer, with_alpha(hex_colour("#2cb45e"), 0.14))
    p.paint(outer.outline(6), hex_colour("#2cb45e"))
    tick = polyline([(86, 46), (106, 64), (146, 26)], 8).turned(turn, 115, 45)
    p.paint(tick, hex_colour("#2cb45e"))
    return p


def shop_badge_equipped():
    """The badge on the gun and the target in play."""
    p = Picture(150, 52)
    p.paint(rounded_box(75, 28, 146, 46, 23), SHADOW, soft=2)
    p.paint(rounded_box(75, 26, 146, 46, 23), WHITE)
    p.paint(rounded_box(75, 26, 138, 38, 19), vertical(hex_colour("#4be08a"), hex_colour("#1f9e52"), 7, 45))
    return p


def pictures():
    """The shop's and the achievements screen's pictures: path under assets/ → function."""
    made = [shop_panel, shop_list_back, shop_tab_on, shop_tab_off, shop_btn_close,
            shop_item_back, shop_item_mystery, shop_item_lock, shop_item_pick, shop_btn_watch,
            shop_btn_unlock, shop_btn_price, shop_coin, task_item_back, task_medal, task_bar_back,
            task_bar_fill, task_btn_claim, task_btn_double, task_claimed, shop_badge_equipped]
    return {os.path.join("Sprites", f.__name__ + ".png"): f for f in made}
