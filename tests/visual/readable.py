"""Screenshots of what the player reads, in a real window (under Xvfb), checked to read well.

    python3 readable.py VELTRAP OUT_DIR [core|es3]

Takes: the success card while the step's score tip would be up, the bonus-complete card, the
achievements after a claim and the shop's target page after a purchase (with their gold tips
and the "in use" badge), the HUD with six-digit gold and an eight-digit score, a bonus level's
step strip, and a fresh record's first step with the shoot hint. Each is checked where the
fault it guards against would show: a tip over the card's score, a tip missing below a panel,
counters spilling out of their pills, a badge or banner or hint that is not there. The pictures
are taken on the OpenGL named last (core by default; see screenshots.APIS), with fixed frame
lengths, so a slow machine takes the same pictures as a fast one.
"""
import os
import sqlite3
import subprocess
import sys
import tempfile

from screenshots import APIS, FULL_PICTURE, SAME_GAME, difference, read_png

HUD = "Canvas/MapRoot/MainUI/Offset/"
SHOP = "Canvas/UIRoot/Shop/Offset/img_bg/"
TASKS = "Canvas/UIRoot/TaskUI/Offset/img_bg/scrollRect_achievements/Viewport/Content/"
NEXT = "tap Canvas/UIRoot/SuccessPage/tick_img\n"
BIG_COUNTERS = {"gold": 123456, "score": 12345678}
# The second goal ("Score 100 points in total") is reached by a record that scored 500.
CLAIMABLE = {"accumulateGold": 500, "level": 12}
# Level 5 has two steps; clearing its last one leads into the first bonus level.
LAST_STEP_OF_LEVEL_5 = {"level": 5, "step": 2}

# A tip asked for at 2.0 s is grown by then even at a few frames a second, and not yet gone at
# sixty (it grows for 4 frames, holds for 16 and shrinks for 30).
TIP_UP = 2.4

# name: (record, script, game seconds of the picture)
SHOTS = {
    "plain": ({"accumulateGold": 5}, "", 2.5),
    "success_card": ({}, "1.0 message GameManager ChunkDetach\n", 2.8),
    "bonus_strip": (LAST_STEP_OF_LEVEL_5, "1.0 message GameManager ChunkDetach\n3.0 " + NEXT, 4.2),
    "bonus_complete_card": (LAST_STEP_OF_LEVEL_5,
                            "1.0 message GameManager ChunkDetach\n3.0 " + NEXT + "5.0 shoot 0\n",
                            6.9),
    "achievement_claimed": (dict(BIG_COUNTERS, **CLAIMABLE),
                            f"1.0 tap {HUD}btn_task\n2.0 tap {TASKS}item_achievement_1/btn_reward\n",
                            TIP_UP),
    "shop_bought": (BIG_COUNTERS,
                    f"1.0 tap {HUD}btn_prop\n1.5 tap {SHOP}toggle_group/toggle_target\n"
                    f"2.0 tap {SHOP}targetroot/scrollrect/Viewport/Content/item_shop_target_2/"
                    "btn_reward\n", TIP_UP),
    "hud_counters": (dict(BIG_COUNTERS, accumulateGold=5), "", 2.5),
    "first_run_hint": ({}, "", 2.5),
}


def prepare(veltrap, data, record):
    """A record with `record`'s keys set, made by a short headless run."""
    if not record:
        return
    subprocess.run([veltrap, "--headless", "--seconds", "0.05", "--data-dir", data],
                   check=True, capture_output=True, timeout=60)
    with sqlite3.connect(os.path.join(data, "record.db")) as db:
        for key, value in record.items():
            db.execute("INSERT OR REPLACE INTO entries(key, kind, int_value) VALUES (?, 'int', ?)",
                       (key, value))


def count(shot, box, colour):
    """Pixels inside box (x0, y0, x1, y1, from the top left) whose colour passes `colour`."""
    _, _, channels, rows = shot
    x0, y0, x1, y1 = box
    return sum(1 for y in range(y0, y1) for x in range(x0, x1)
               if colour(*rows[y][x * channels:x * channels + 3]))


def tip_gold(r, g, b):
    """The tips' gold (#ffd23f), not the cards' orange or the coins' darker gold."""
    return r > 245 and 195 < g < 225 and b < 90


def badge_green(r, g, b):
    return g > 150 and r < 110 and b < 140


def banner_gold(r, g, b):
    return r > 200 and 130 < g < 220 and b < 90


def changed_outside(a, b, band, boxes):
    """Share of the pixels of the rows band (y0, y1) outside `boxes` that differ clearly between
    two screenshots."""
    _, _, ca, ra = a
    _, _, cb, rb = b
    changed = total = 0
    for y in range(*band):
        for x in range(0, len(ra[y]) // ca, 2):
            if any(x0 <= x < x1 and y0 <= y < y1 for x0, y0, x1, y1 in boxes):
                continue
            total += 1
            pa, pb = ra[y][x * ca:x * ca + 3], rb[y][x * cb:x * cb + 3]
            changed += sum(abs(p - q) for p, q in zip(pa, pb)) > 60
    return changed / total


def check(shots):
    """The faults the pictures show, as lines; empty when every picture reads well."""
    problems = []

    def expect(ok, line):
        if not ok:
            problems.append(line)

    # The cards' numbers (the success card's score under its ribbon, the bonus card's gold
    # under its coin) carry no tip.
    for name, number in (("success_card", (120, 262, 420, 350)),
                         ("bonus_complete_card", (150, 420, 390, 500))):
        gold = count(shots[name], number, tip_gold)
        expect(gold < 20, f"{name}: a tip covers the card's number ({gold} gold pixels)")
    # Over a panel the gold tip stands below it, where nothing else is gold.
    for name in ("achievement_claimed", "shop_bought"):
        gold = count(shots[name], (150, 850, 390, 940), tip_gold)
        expect(gold > 250, f"{name}: no gold tip below the panel ({gold} gold pixels)")
    # The target in play (the first) wears the green badge under its icon.
    green = count(shots["shop_bought"], (80, 378, 165, 408), badge_green)
    expect(green > 200, f"shop_bought: the target in play has no badge ({green} green pixels)")
    # Long counters change only the inside of their pills (the rest of the row is the sky and
    # the settings button, which stand still).
    pills = [(196, 24, 345, 86), (368, 24, 517, 86)]
    spilled = changed_outside(shots["plain"], shots["hud_counters"], (20, 90), pills)
    expect(spilled < 0.002, f"hud_counters: the counters spill out of their pills ({spilled:.4f})")
    # A bonus level's strip shows its gold banner.
    gold = count(shots["bonus_strip"], (170, 118, 370, 152), banner_gold)
    expect(gold > 1500, f"bonus_strip: no bonus banner on the strip ({gold} gold pixels)")
    # The hint's gold ring stands round the shoot button, and only on a fresh record's first step.
    ring = (170, 715, 370, 915)
    hint, none = (count(shots[n], ring, tip_gold) for n in ("first_run_hint", "plain"))
    expect(hint > 150 and hint > 5 * none,
           f"first_run_hint: no hint round the shoot button ({hint} gold pixels, {none} without)")
    return problems


def main(veltrap, out, api="core"):
    says, extra = APIS[api]
    os.makedirs(out, exist_ok=True)
    shots = {}
    for name, (record, script, at) in SHOTS.items():
        with tempfile.TemporaryDirectory() as folder:
            data = os.path.join(folder, "d")
            prepare(veltrap, data, record)
            script_file = os.path.join(folder, "script.txt")
            with open(script_file, "w") as f:
                f.write(script)
            png = os.path.join(out, name + ".png")
            done = subprocess.run([veltrap, "--gl", api, "--data-dir", data, "--script",
                                   script_file, "--screenshot", png, "--at", str(at),
                                   *SAME_GAME, *FULL_PICTURE],
                                  capture_output=True, text=True, timeout=120,
                                  env={**os.environ, **extra})
            if done.returncode != 0:
                print(done.stderr)
                if "no window" in done.stderr or "cannot open a window" in done.stderr:
                    print("readable: no display here; skipped")
                    return 77
                return 1
            for said in says:
                assert said in done.stderr, f"{name} on {api}: the log does not say '{said}'"
            shots[name] = read_png(png)
            assert shots[name][:2] == (540, 960), f"{name} is not 540 x 960"
    for name in SHOTS:
        if name != "plain":
            print(f"{name}: {difference(shots['plain'], shots[name]):.3f} of the screen differs "
                  "from the plain first step")
    problems = check(shots)
    for line in problems:
        print(line, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:4]))
