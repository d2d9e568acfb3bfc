#!/usr/bin/env python3
"""Generates and checks the game's configuration files in assets/Config.

    levelgen.py                          write the files
    levelgen.py --check                  fail if the files differ from what would be written,
                                         or if any content rule is broken
    levelgen.py --check-templates ROOT   as --check, and every obstacle and target template
                                         must exist under the asset root ROOT

The output is deterministic: the same tables and seed always give the same bytes.
"""

import argparse
import csv
import itertools
import json
import math
import sys
from pathlib import Path

REPO = Path(__file__).resolve().parents[2]
DEFAULT_CONFIG_DIR = REPO / "assets" / "Config"
SEED = 0x5E17A9
# The bonus levels draw from a chance of their own, so they stay as they are whatever the
# levels do.
GOLD_SEED = 0xB57CE65A4B98AA31

# ---------------------------------------------------------------------------
# Content tables
# ---------------------------------------------------------------------------

# gunType -> bullet speed. The bullet type follows the gun type (it picks the firing sound).
GUN_SPEEDS = {1: 40.0, 2: 60.0, 3: 90.0, 4: 30.0, 5: 45.0, 6: 70.0}
# A bullet resolves 0.15 s after it starts and its blast comes 0.11 s later; a bullet removed
# before that never resolves, so keep it alive well past both.
BULLET_LIFETIME = 3.0
MIN_BULLET_LIFETIME = 2.0

TARGET_COUNT = 8
MIN_TARGETS = 6

# Obstacle type -> template name (shape). Sizes and build notes are in README.md.
OBSTACLE_TYPES = {
    1: "cube",
    2: "pillar",
    3: "bar_short",
    4: "plank",
    5: "disc",
    6: "ring_block",
    7: "bar_long",
    8: "panel",
    9: "ball",
    10: "paddle",
    11: "cross",
    12: "capsule",
    13: "brick",
    14: "gate",
}
MIN_OBSTACLE_TYPES = 12
# Pattern 14 tilts its second obstacle when it is one of these, so they must exist.
TILTED_TYPES = (3, 7, 12)
COIN = 100

NORMAL_PATTERNS = tuple(range(1, 27))
COIN_PATTERNS = tuple(range(51, 56))

# How many obstacle-list entries each pattern reads (the highest entry index it uses, plus one).
ENTRIES_READ = {
    1: 1, 2: 1, 3: 1, 4: 1, 5: 1, 12: 1, 17: 1, 18: 1, 24: 1,
    6: 2, 7: 2, 8: 2, 9: 2, 10: 2, 11: 2, 13: 2, 14: 2, 16: 2,
    19: 2, 20: 2, 21: 2, 22: 2, 23: 2, 25: 2,
    15: 3, 26: 3,
    51: 1, 55: 1, 52: 2, 53: 2, 54: 2,
}

# The obstacle types that suit each pattern, one tuple per entry it reads. A type outside its
# pool can make a step unwinnable, which is why the check enforces these.
SLIDE_ACROSS = (2, 1, 5, 13, 7, 12, 3)     # slides along z: narrow across the track
SLIDE_UP = (4, 13, 5, 1)                   # slides along y: flat, wide across the track
DIAGONAL = (1, 5, 9, 13, 11)               # compact, fits the ±1.5 corners
LOOP = (1, 2, 9, 12, 5)                    # runs the four-leg loop
PENDULUM = (9, 1, 5, 11)                   # hangs 2.5 below its pivot
PROPELLER = (7, 3, 12, 11)                 # upright, spins about the track axis off the line
PATTERN_FITS = {
    1: (SLIDE_ACROSS,),
    2: (SLIDE_UP,),
    3: (DIAGONAL,),
    4: (DIAGONAL,),
    # Spins about the vertical through the shot line: anything solid at its centre would block
    # for good, so only shapes with an open middle.
    5: ((6, 14),),
    6: (SLIDE_ACROSS, SLIDE_ACROSS),
    7: (SLIDE_ACROSS, SLIDE_ACROSS),
    8: (DIAGONAL, DIAGONAL),
    9: (SLIDE_UP, SLIDE_UP),
    # The two sliders run 1.5 apart, so each must be well under 1.5 wide.
    10: ((2, 12, 3, 7, 1), (2, 12, 3, 7, 1)),
    # Set beside the line by their own x size and spun about z: a piece wide across the track
    # but thin along it (plank, panel) would cover the line for good.
    11: ((10, 2, 12, 3), (10, 2, 12, 3)),
    12: (PROPELLER,),
    # Revolving doors set half their height off the line: they must be thin along one side.
    13: ((8,), (8, 4)),
    14: (PROPELLER, TILTED_TYPES),
    15: (SLIDE_ACROSS, SLIDE_ACROSS, SLIDE_UP),
    16: (LOOP, LOOP),
    17: ((11, 3, 4, 12),),
    18: ((1, 2, 5, 10, 13),),
    19: (DIAGONAL, DIAGONAL),
    20: (DIAGONAL, DIAGONAL),
    21: (LOOP, LOOP),
    22: (LOOP, LOOP),
    23: (LOOP, LOOP),
    24: (PENDULUM,),
    25: (PENDULUM, PENDULUM),
    26: (PENDULUM, PENDULUM, PENDULUM),
}

# Pattern 11's two spinners stand beside the line of fire whatever their turn (they spin about
# the axis across the track, so how far across they reach never changes): a step of it cannot be
# lost, so the levels do not use it.
NEVER_LOST = (11,)
# The level where each pattern first appears; it ends that level.
INTRO_LEVEL = {
    1: 1, 2: 2, 5: 3, 3: 4, 4: 5, 6: 6, 9: 7, 7: 9, 8: 10,
    17: 11, 18: 12, 12: 14, 15: 15, 13: 16, 19: 17, 14: 18, 24: 19, 20: 20,
    16: 21, 25: 22, 21: 24, 26: 25, 22: 27, 23: 30,
    # Two sliders 1.5 apart let fewer than half the taps through: it waits for a level of
    # four steps whose others make up for it.
    10: 33,
}
# Steps per level. The game itself speeds the obstacles up at levels 11, 21, 31 and 41, so each
# band of ten opens a little lighter than the previous one closed.
STEP_COUNTS = (
    1, 1, 2, 2, 2, 2, 3, 2, 3, 3,
    2, 3, 3, 3, 3, 3, 4, 3, 4, 4,
    3, 3, 4, 3, 4, 4, 4, 4, 4, 5,
    3, 4, 4, 4, 4, 5, 4, 5, 5, 5,
    4, 4, 5, 4, 5, 5, 5, 5, 5, 5,
    4, 5, 5, 5, 5, 5, 5, 5, 5, 5,
)
# The all-done screen opens after level 50 only when more levels follow it.
MIN_LEVELS = 51
MAX_STEPS = 5

# Steps per bonus level. A bonus level of N >= 2 steps plays steps 1 to N - 1 (the last one is
# built while the bonus screen opens), so 2 would play no more than 1: it is not used.
BONUS_STEP_COUNTS = (1, 3, 3, 3, 4, 3, 4, 4, 4, 4, 4, 4)
MIN_BONUS_LEVELS = 10
MAX_BONUS_STEPS = 4

CAPTIONS = {
    "achievement": "Achievements",
    "achievements": "Progress",
    "uiBonus": "Bonus Complete!",
    "fail": "Level Failed",
    "revive": "Revive",
    "skip": "Skip",
    "best": "Best",
    "bonus": "Bonus Level",
    "bonusNext": "Bonus level next!",
    "bonusOneToGo": "1 level to the bonus level",
    "bonusToGo": "{0} levels to the bonus level",
    "finishOneToGo": "1 level to the finish",
    "finishToGo": "{0} levels to the finish",
    "level": "Level",
    "clear": "Complete!",
    "weapon": "Weapons",
    "target": "Targets",
    "random_unlock": "Random Unlock",
    "shootHint": "Tap to shoot!",
    "superCharging": "Charging {0}%",
    "superReady": "Ready!",
    "bonusStrip": "Bonus level",
    "equipped": "In use",
    "newGun": "New gun!",
    "useGun": "Use it now",
    "later": "Later",
}

# Goal kinds as the achievement screen measures them.
SCORE, PLAY_DAYS, LEVEL, NEAR_MISSES = 1, 2, 3, 4
GOAL_TEXT = {
    SCORE: "Score {} points in total",
    PLAY_DAYS: "Play on {} different days",
    LEVEL: "Reach level {}",
    NEAR_MISSES: "Make {} near misses",
}
GOAL_LADDERS = {
    LEVEL: (5, 10, 20, 30, 40, 50),
    SCORE: (100, 400, 1000, 2000, 3500, 5000),
    NEAR_MISSES: (3, 10, 25, 50, 80, 120),
    PLAY_DAYS: (2, 4, 7, 14, 30),
}
GOAL_ORDER = (LEVEL, SCORE, NEAR_MISSES, PLAY_DAYS)
RUNG_COINS = (20, 30, 50, 80, 120, 160)

FILES = ("gun.json", "target.json", "obstacle.json", "level.json", "goldlevel.json",
         "lan_en.json", "reward.json")


# ---------------------------------------------------------------------------
# Generation
# ---------------------------------------------------------------------------

class Rng:
    """splitmix64. Ours rather than random.Random so the files never change with Python."""

    MASK = (1 << 64) - 1

    def __init__(self, seed):
        self.state = seed & self.MASK

    def next(self):
        self.state = (self.state + 0x9E3779B97F4A7C15) & self.MASK
        z = self.state
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & self.MASK
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & self.MASK
        return z ^ (z >> 31)

    def pick(self, items):
        return items[self.next() % len(items)]

    def weighted(self, items, weights):
        roll = self.next() % sum(weights)
        for item, weight in zip(items, weights):
            if roll < weight:
                return item
            roll -= weight
        raise AssertionError("unreachable")


def gen_guns():
    return {"data": [
        {"gunType": t, "bulletType": t, "speed": speed, "lifetime": BULLET_LIFETIME,
         "icon": f"gun_{t}"}
        for t, speed in GUN_SPEEDS.items()
    ]}


def gen_targets():
    return {"data": [
        {"tar_type": t, "icon": f"target_{t}", "path": f"target_{t}",
         "position": "0_0_0", "scale": "1_1_1", "rotation": "0_0_0_1"}
        for t in range(1, TARGET_COUNT + 1)
    ]}


def gen_obstacles():
    return {"data": [
        {"type": t, "path": name, "position": "0_0_0", "scale": "1_1_1"}
        for t, name in OBSTACLE_TYPES.items()
    ]}


# ---------------------------------------------------------------------------
# The difficulty curve (docs/difficulty.md)
# ---------------------------------------------------------------------------

# What the steps do is measured by playing them (tools/difficulty --measure-steps): for each
# band of levels that moves its obstacles alike, each pattern with a few sets of obstacle types,
# the share of tap times that reach the target and the widest clear window.
MEASURES_FILE = Path(__file__).resolve().parent / "step_measures.csv"
# Sets of obstacle types measured per pattern and band.
MEASURED_SETS = 4

FIRST_DECADE_CHANCE = 0.9  # levels 1 and 2: nine random taps in ten clear them
LAST_LEVEL = 50
BREATHERS = (11, 21, 31, 41)
# A step the planner may use from level 3 on lets at most this share of taps through, so it can
# be lost at any grid.
MAX_SHARE = 0.9
MIN_SHARE = 0.15


def motion_band(level):
    """(moveSpeed, degrees per frame of spin) the game gives the obstacles of a level: speed by
    band of ten levels, spin by band of eight up to level 23."""
    speed = 4 if level <= 10 else 5 if level <= 20 else 6 if level <= 30 else 7 if level <= 40 else 8
    spin = level // 8 + 2 if level < 24 else 5
    return speed, spin


def band_levels():
    """Every motion band of levels 1 to 50 with its levels, in order."""
    bands = {}
    for level in range(1, LAST_LEVEL + 1):
        bands.setdefault(motion_band(level), []).append(level)
    return bands


def target_chance(level):
    """The chance the game aims at that one random tap per step clears the level.

    Its hardness (minus the log of the chance) rises by the same amount every level; at each
    breather it falls back by four levels' worth, and the levels of a decade climb that back a
    little faster, so each decade ends a little harder than the last one did."""
    if level <= 2:
        return FIRST_DECADE_CHANCE
    decade, place = divmod(level - 1, 10)
    hardness = 0.2 + 0.05 * (level - 3) + 0.04 * decade
    hardness += -0.22 + 0.44 * place / 9 if level > 10 else 0.0
    return math.exp(-hardness)


# The timing window aimed at as each decade opens (ms): the obstacles' speed narrows it, and
# from level 24 on, where spins and swings stop getting faster, the choice of steps does.
DECADE_WINDOWS_MS = (1000.0, 600.0, 420.0, 310.0, 230.0)


def target_window_ms(level):
    """The timing window the game aims at (the level's tightest step's widest clear window):
    narrower every decade, and a little narrower level by level within one."""
    decade, place = divmod(level - 1, 10)
    return DECADE_WINDOWS_MS[decade] * (1.0 - 0.015 * place)


# Levels 1 and 2 stay as players know them, and as easy.
FIRST_LEVELS = {1: (1, (12,)), 2: (2, (13,))}


def type_sets(pattern):
    """The sets of obstacle types measured for a pattern: every one when there are few, else
    MEASURED_SETS spread over the pools (and those of the first levels), always the same."""
    pools = PATTERN_FITS[pattern]
    every = [tuple(c) for c in itertools.product(*pools)]
    if len(every) <= MEASURED_SETS:
        return every
    rng = Rng(SEED ^ pattern)
    chosen = []
    while len(chosen) < MEASURED_SETS:
        candidate = every[rng.next() % len(every)]
        if candidate not in chosen:
            chosen.append(candidate)
    return chosen + [types for p, types in FIRST_LEVELS.values() if p == pattern and types not in chosen]


def candidates():
    """Every (band, pattern, types) the measures hold, for tools/difficulty to play."""
    found = []
    for band, levels in band_levels().items():
        for pattern in sorted(p for p, first in INTRO_LEVEL.items() if first <= levels[-1]):
            found += [(band, pattern, types) for types in type_sets(pattern)]
    return found


def read_measures(path=MEASURES_FILE):
    """(band, pattern, types) -> (share, widest clear window in ms)."""
    measures = {}
    with open(path, newline="") as f:
        for row in csv.DictReader(f):
            key = ((int(row["speed"]), int(row["spin"])), int(row["pattern"]),
                   tuple(int(t) for t in row["types"].split("+")))
            measures[key] = (float(row["share"]), float(row["longest_ms"]))
    return measures


def plan_level(rng, level, measures, previous):
    """Patterns and obstacle types of one level: the level's new pattern last, the rest easiest
    first, chosen so that the level meets the curve."""
    if level in FIRST_LEVELS:
        return [FIRST_LEVELS[level]]
    count = STEP_COUNTS[level - 1]
    # Levels past 50 are never played; they move like level 50 and aim at its curve.
    played = min(level, LAST_LEVEL)
    band = motion_band(played)
    intro = [p for p, first in INTRO_LEVEL.items() if first == level]
    known = [p for p, first in INTRO_LEVEL.items() if first <= level]
    goal = -math.log(target_chance(played))
    window = target_window_ms(played)
    lowest, highest = MIN_SHARE, MAX_SHARE

    def options(patterns):
        return [(p, types, *measures[(band, p, types)]) for p in patterns
                for types in type_sets(p) if (band, p, types) in measures]

    def cost(option, per_step, taken, last):
        pattern, types, share, window_ms = option
        if not lowest <= share <= highest:
            return math.inf
        c = (-math.log(share) - per_step) ** 2
        # No step tighter than the level's window; the last one brings the level to it.
        tightest = min([window_ms] + [t[3] for t in taken])
        c += 0.3 * max(0.0, math.log(window / max(window_ms, 1.0))) ** 2
        if last:
            c += 0.3 * math.log(tightest / window) ** 2
        c += 0.03 if pattern in previous else 0.0
        c += 0.3 * sum(pattern == t[0] for t in taken)
        c += 0.01 * (rng.next() % 100) / 100  # a little variety between equal choices
        return c

    taken = []
    spent = 0.0
    for slot in range(count):
        left = count - slot
        per_step = (goal - spent) / left
        pool = options(intro) if slot < len(intro) else options(known)
        scored = [(cost(o, per_step, taken, slot == count - 1), i, o) for i, o in enumerate(pool)]
        best = min(scored)
        if best[0] == math.inf:
            raise ValueError(f"level {level}: no measured step fits the curve")
        taken.append(best[2])
        spent += -math.log(best[2][2])
    chosen, new = taken[len(intro):], taken[:len(intro)]
    chosen.sort(key=lambda o: -o[2])
    return [(p, types) for p, types, _, _ in chosen + new]


def gen_levels(rng, measures):
    levels = []
    previous = []
    for level in range(1, len(STEP_COUNTS) + 1):
        plan = plan_level(rng, level, measures, previous)
        steps = []
        for number, (pattern, types) in enumerate(plan, start=1):
            entries = [{"obj_type": t, "index": i} for i, t in enumerate(types)]
            steps.append({"step": number, "obstacle_strategy": pattern, "obstacle_list": entries})
        levels.append({"level": level, "data": steps})
        previous = [p for p, _ in plan]
    return {"data": levels}


def gen_gold_levels(rng):
    levels = []
    bag = []
    for level, count in enumerate(BONUS_STEP_COUNTS, start=1):
        steps = []
        for number in range(1, count + 1):
            # Draw from a bag of all five so every coin pattern comes round evenly.
            if not bag:
                bag = list(COIN_PATTERNS)
            used = [s["obstacle_strategy"] for s in steps]
            pattern = rng.pick([p for p in bag if p not in used] or bag)
            bag.remove(pattern)
            entries = [{"obj_type": COIN, "index": i} for i in range(ENTRIES_READ[pattern])]
            steps.append({"step": number, "obstacle_strategy": pattern, "obstacle_list": entries})
        levels.append({"level": level, "data": steps})
    return {"data": levels}


def gen_rewards():
    goals = []
    for rung in range(max(len(ladder) for ladder in GOAL_LADDERS.values())):
        for kind in GOAL_ORDER:
            ladder = GOAL_LADDERS[kind]
            if rung < len(ladder):
                goals.append({"desc": GOAL_TEXT[kind].format(ladder[rung]),
                              "coin": RUNG_COINS[rung], "rewardType": kind,
                              "condition": ladder[rung]})
    return {"data": goals}


def generate(measures=None):
    """All files as parsed documents, by file name."""
    return {
        "gun.json": gen_guns(),
        "target.json": gen_targets(),
        "obstacle.json": gen_obstacles(),
        "level.json": gen_levels(Rng(SEED), measures or read_measures()),
        "goldlevel.json": gen_gold_levels(Rng(GOLD_SEED)),
        "lan_en.json": dict(CAPTIONS),
        "reward.json": gen_rewards(),
    }


def render(value, indent=0):
    """JSON with a 2-space indent; a container of plain values that fits stays on one line,
    so each record is one line in a diff."""
    pad = "  " * indent
    if isinstance(value, (dict, list)):
        items = value.items() if isinstance(value, dict) else enumerate(value)
        flat = all(not isinstance(v, (dict, list)) for _, v in items)
        if flat:
            line = json.dumps(value, separators=(", ", ": "))
            if len(pad) + len(line) <= 120:
                return line
        inner = "  " * (indent + 1)
        if isinstance(value, dict):
            parts = [f"{inner}{json.dumps(k)}: {render(v, indent + 1)}" for k, v in value.items()]
            return "{\n" + ",\n".join(parts) + "\n" + pad + "}" if parts else "{}"
        parts = [inner + render(v, indent + 1) for v in value]
        return "[\n" + ",\n".join(parts) + "\n" + pad + "]" if parts else "[]"
    return json.dumps(value)


def render_file(doc):
    return render(doc) + "\n"


# ---------------------------------------------------------------------------
# Checks
# ---------------------------------------------------------------------------

class Problem:
    def __init__(self, file, where, reason):
        self.file, self.where, self.reason = file, where, reason

    def __str__(self):
        return f"{self.file}: {self.where}: {self.reason}" if self.where else f"{self.file}: {self.reason}"

    def __repr__(self):
        return f"Problem({str(self)!r})"


def as_int(value):
    return value if isinstance(value, int) and not isinstance(value, bool) else None


def text_form_ok(text, parts):
    if not isinstance(text, str):
        return False
    pieces = text.split("_")
    if len(pieces) < parts:
        return False
    try:
        [float(p) for p in pieces[:parts]]
    except ValueError:
        return False
    return True


def records(doc, file, problems):
    data = doc.get("data") if isinstance(doc, dict) else None
    if not isinstance(data, list):
        problems.append(Problem(file, "", 'needs a top-level object with a "data" array'))
        return []
    good = []
    for i, item in enumerate(data):
        if isinstance(item, dict):
            good.append(item)
        else:
            problems.append(Problem(file, f"element {i}", "is not an object"))
    return good


def check_numbered(file, items, key, what, problems):
    """Keys unique and covering 1..N without gaps."""
    seen = []
    for i, item in enumerate(items):
        number = as_int(item.get(key))
        if number is None:
            problems.append(Problem(file, f"element {i}", f'"{key}" must be an integer'))
        elif number in seen:
            problems.append(Problem(file, f"{what} {number}", "appears twice"))
        else:
            seen.append(number)
    missing = sorted(set(range(1, max(seen, default=0) + 1)) - set(seen))
    if missing:
        problems.append(Problem(file, "", f"{what} numbers must run 1 to N without gaps; "
                                          f"missing {', '.join(map(str, missing))}"))
    return seen


def at_least(file, items, minimum, what, problems):
    if len(items) < minimum:
        problems.append(Problem(file, "", f"has {len(items)} {what}, needs at least {minimum}"))


def check_guns(doc, problems):
    file = "gun.json"
    guns = records(doc, file, problems)
    types = check_numbered(file, guns, "gunType", "gun", problems)
    if sorted(types) != sorted(GUN_SPEEDS):
        problems.append(Problem(file, "", "gun types must be exactly 1 to 6 (each has a fixed model)"))
    for gun in guns:
        where = f"gun {gun.get('gunType')}"
        if as_int(gun.get("bulletType")) not in range(1, 7):
            problems.append(Problem(file, where, "bulletType must be 1 to 6"))
        speed, life = gun.get("speed"), gun.get("lifetime")
        if not isinstance(speed, (int, float)) or speed <= 0:
            problems.append(Problem(file, where, "speed must be a positive number"))
        if not isinstance(life, (int, float)) or life < MIN_BULLET_LIFETIME:
            problems.append(Problem(file, where, f"lifetime must be at least {MIN_BULLET_LIFETIME} s "
                                                 "or the bullet may vanish before it resolves"))
        if not gun.get("icon"):
            problems.append(Problem(file, where, "icon is empty"))


def check_targets(doc, problems):
    file = "target.json"
    targets = records(doc, file, problems)
    check_numbered(file, targets, "tar_type", "target", problems)
    at_least(file, targets, MIN_TARGETS, "targets", problems)
    for target in targets:
        where = f"target {target.get('tar_type')}"
        for key in ("path", "icon"):
            if not isinstance(target.get(key), str) or not target[key].strip():
                problems.append(Problem(file, where, f"{key} is empty"))
        for key, parts in (("position", 3), ("scale", 3), ("rotation", 4)):
            if not text_form_ok(target.get(key), parts):
                problems.append(Problem(file, where, f'{key} must be {parts} numbers joined by "_"'))


def check_obstacle_types(doc, problems):
    """Returns the configured obstacle types."""
    file = "obstacle.json"
    items = records(doc, file, problems)
    types = {}
    for i, item in enumerate(items):
        t = as_int(item.get("type"))
        where = f"type {t}" if t is not None else f"element {i}"
        if t is None:
            problems.append(Problem(file, where, '"type" must be an integer'))
            continue
        if t in types:
            problems.append(Problem(file, where, f"type {t} appears twice"))
        if t == COIN:
            problems.append(Problem(file, where, f"type {COIN} is the coin and cannot be configured"))
        path = item.get("path")
        if not isinstance(path, str) or not path.strip():
            problems.append(Problem(file, where, "path is empty"))
            path = None
        elif path in types.values():
            problems.append(Problem(file, where, f'template "{path}" is already used by another type'))
        for key in ("position", "scale"):
            if not text_form_ok(item.get(key), 3):
                problems.append(Problem(file, where, f'{key} must be 3 numbers joined by "_"'))
        types[t] = path
    if len(types) < MIN_OBSTACLE_TYPES:
        problems.append(Problem(file, "", f"has {len(types)} types, needs at least {MIN_OBSTACLE_TYPES}"))
    for t in TILTED_TYPES:
        if t not in types:
            problems.append(Problem(file, "", f"type {t} is missing (pattern 14 tilts it)"))
    return set(types)


def check_level_file(file, doc, known_types, gold=False):
    """Per-level and per-step rules of a level file; returns (problems, levels, patterns used)."""
    problems = []
    levels = records(doc, file, problems)
    check_numbered(file, levels, "level", "level", problems)
    allowed = COIN_PATTERNS if gold else NORMAL_PATTERNS
    max_steps = MAX_BONUS_STEPS if gold else MAX_STEPS
    used = set()
    for level in levels:
        number = level.get("level")
        steps = level.get("data")
        if not isinstance(steps, list) or not 1 <= len(steps) <= max_steps:
            problems.append(Problem(file, f"level {number}", f"needs 1 to {max_steps} steps"))
            continue
        for position, step in enumerate(steps, start=1):
            where = f"level {number}, step {position}"
            if not isinstance(step, dict):
                problems.append(Problem(file, where, "is not an object"))
                continue
            if as_int(step.get("step")) != position:
                problems.append(Problem(file, where, f'"step" must be {position} (steps run 1, 2, … in order)'))
            pattern = as_int(step.get("obstacle_strategy"))
            if pattern not in allowed:
                kind = "bonus levels use coin patterns 51 to 55" if gold else "patterns run 1 to 26"
                problems.append(Problem(file, where, f"pattern {step.get('obstacle_strategy')}: {kind}"))
                continue
            used.add(pattern)
            problems += check_obstacle_list(file, where, pattern, step.get("obstacle_list"),
                                            known_types, gold)
    return problems, levels, used


def check_obstacle_list(file, where, pattern, entries, known_types, gold):
    problems = []
    if not isinstance(entries, list):
        return [Problem(file, where, "obstacle_list must be an array")]
    need = ENTRIES_READ[pattern]
    if len(entries) < need:
        problems.append(Problem(file, where, f"pattern {pattern} reads {need} obstacle entries, "
                                             f"the list has {len(entries)}"))
    for k, entry in enumerate(entries):
        if not isinstance(entry, dict):
            problems.append(Problem(file, where, f"entry {k} is not an object"))
            continue
        if as_int(entry.get("index")) != k:
            problems.append(Problem(file, where, f'entry {k}: "index" must be {k}'))
        t = as_int(entry.get("obj_type"))
        if gold:
            if t != COIN:
                problems.append(Problem(file, where, f"entry {k}: obj_type {entry.get('obj_type')}, "
                                                     f"bonus levels hold coins only ({COIN})"))
        elif t == COIN:
            pass  # a coin never fails a shot, so it fits anywhere
        elif t not in known_types:
            problems.append(Problem(file, where, f"entry {k}: obj_type {entry.get('obj_type')} "
                                                 "is not a configured obstacle type"))
        elif k < need and t not in PATTERN_FITS[pattern][k]:
            name = OBSTACLE_TYPES.get(t, "?")
            problems.append(Problem(file, where, f"entry {k}: type {t} ({name}) does not suit pattern "
                                                 f"{pattern}; it takes {list(PATTERN_FITS[pattern][k])}"))
    return problems


def check_captions(doc, problems):
    file = "lan_en.json"
    if not isinstance(doc, dict):
        problems.append(Problem(file, "", "must be one object of caption key to text"))
        return
    for key in CAPTIONS:
        if not isinstance(doc.get(key), str) or not doc[key].strip():
            problems.append(Problem(file, f'key "{key}"', "has no caption"))


def check_rewards(doc, problems):
    file = "reward.json"
    goals = records(doc, file, problems)
    last = {}
    for i, goal in enumerate(goals):
        where = f"goal {i}"
        kind, condition, coin = (as_int(goal.get(k)) for k in ("rewardType", "condition", "coin"))
        if not isinstance(goal.get("desc"), str) or not goal["desc"].strip():
            problems.append(Problem(file, where, "desc is empty"))
        if coin is None or coin <= 0:
            problems.append(Problem(file, where, "coin must be a positive integer"))
        if kind not in GOAL_TEXT:
            problems.append(Problem(file, where, "rewardType must be 1 to 4"))
            continue
        if condition is None or condition <= 0:
            problems.append(Problem(file, where, "condition must be a positive integer"))
            continue
        if kind in last and (condition <= last[kind][0] or (coin or 0) < last[kind][1]):
            problems.append(Problem(file, where, f"kind {kind} goals must grow: condition and coin "
                                                 "may not fall below the previous goal of that kind"))
        last[kind] = (condition, coin or 0)
    for kind in GOAL_TEXT:
        if kind not in last:
            problems.append(Problem(file, "", f"has no goal of kind {kind}"))


def check_documents(docs):
    """Every content rule over a set of parsed files (name -> document)."""
    problems = []
    check_guns(docs["gun.json"], problems)
    check_targets(docs["target.json"], problems)
    known = check_obstacle_types(docs["obstacle.json"], problems)
    found, levels, used = check_level_file("level.json", docs["level.json"], known)
    problems += found
    at_least("level.json", levels, MIN_LEVELS, "levels", problems)
    missing = [p for p in NORMAL_PATTERNS if p not in used and p not in NEVER_LOST]
    if missing:
        problems.append(Problem("level.json", "", f"patterns never used: {', '.join(map(str, missing))}"))
    found, levels, _ = check_level_file("goldlevel.json", docs["goldlevel.json"], known, gold=True)
    problems += found
    at_least("goldlevel.json", levels, MIN_BONUS_LEVELS, "bonus levels", problems)
    check_captions(docs["lan_en.json"], problems)
    check_rewards(docs["reward.json"], problems)
    return problems


def check_templates(docs, asset_root):
    problems = []
    for file, folder in (("obstacle.json", "Obstacle"), ("target.json", "Target")):
        doc = docs.get(file)
        for item in (doc.get("data") if isinstance(doc, dict) else None) or []:
            path = item.get("path") if isinstance(item, dict) else None
            if isinstance(path, str) and path:
                template = Path(asset_root) / "Prefabs" / folder / f"{path}.object.json"
                if not template.is_file():
                    problems.append(Problem(file, f'template "{path}"', f"{template} does not exist"))
    return problems


def first_difference(a, b):
    for number, (x, y) in enumerate(zip(a.splitlines(), b.splitlines()), start=1):
        if x != y:
            return number
    return min(len(a.splitlines()), len(b.splitlines())) + 1


def check(config_dir, asset_root=None):
    """Problems with the files in config_dir: unreadable, not what would be generated, or
    breaking a content rule."""
    problems = []
    expected = {name: render_file(doc) for name, doc in generate().items()}
    docs = {}
    for name in FILES:
        path = Path(config_dir) / name
        try:
            text = path.read_text(encoding="utf-8")
        except OSError as e:
            problems.append(Problem(name, "", f"cannot be read ({e.strerror})"))
            docs[name] = None
            continue
        try:
            docs[name] = json.loads(text)
        except json.JSONDecodeError as e:
            problems.append(Problem(name, "", f"is not valid JSON ({e.msg} at line {e.lineno})"))
            docs[name] = None
            continue
        if text != expected[name]:
            problems.append(Problem(name, "", f"differs from the generated content from line "
                                              f"{first_difference(text, expected[name])}; "
                                              "run tools/levelgen/levelgen.py to regenerate"))
    if all(doc is not None for doc in docs.values()):
        problems += check_documents(docs)
        if asset_root is not None:
            problems += check_templates(docs, asset_root)
    return problems


def write(config_dir):
    docs = generate()
    problems = check_documents(docs)
    if problems:
        return problems
    Path(config_dir).mkdir(parents=True, exist_ok=True)
    for name, doc in docs.items():
        path = Path(config_dir) / name
        text = render_file(doc)
        if not path.exists() or path.read_text(encoding="utf-8") != text:
            path.write_text(text, encoding="utf-8")
            print(f"wrote {path}")
    return []


def main(argv=None):
    parser = argparse.ArgumentParser(description="Generate or check the game's configuration files.")
    parser.add_argument("--check", action="store_true",
                        help="check the files instead of writing them")
    parser.add_argument("--check-templates", metavar="ASSET_ROOT",
                        help="also check that every obstacle and target template exists")
    parser.add_argument("--config-dir", default=str(DEFAULT_CONFIG_DIR),
                        help="where the files live (default: assets/Config of this repository)")
    args = parser.parse_args(argv)

    if args.check or args.check_templates:
        problems = check(args.config_dir, args.check_templates)
    else:
        problems = write(args.config_dir)
    for problem in problems:
        print(f"levelgen: {problem}", file=sys.stderr)
    if problems:
        return 1
    if args.check or args.check_templates:
        print(f"levelgen: {args.config_dir} is up to date and passes every check")
    return 0


if __name__ == "__main__":
    sys.exit(main())
