#!/usr/bin/python3
"""Measures how hard the levels are by playing them: one headless run of the game per tap time.

    difficulty.py                              every step of levels 1-50 on a 50 ms grid
    difficulty.py --levels 30-40 --grid-ms 100 a part of the game, coarser
    difficulty.py --bonus                      also the bonus levels' coin rates
    difficulty.py --picture docs/curve.png     where the picture of the curve goes

Each run starts from a saved record on the step (a record.db of the game's own format in a data
folder of its own), taps the shoot button once at its time and stops once the shot is decided;
the shot's line in the trace says what it met. What a level asks of the player is read from
those outcomes: the share of tap times that reach the target, the clear windows (runs of
neighbouring tap times that all reach it), and the chance that one random tap per step clears the
whole level.
"""

import argparse
import concurrent.futures
import csv
import json
import math
import os
import shutil
import sqlite3
import statistics
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

REPO = Path(__file__).resolve().parents[2]
DEFAULT_GAME = REPO / "build" / "release" / "app" / "veltrap"
DEFAULT_ASSETS = REPO / "assets"
DEFAULT_OUT = REPO / "build" / "difficulty"
DEFAULT_PICTURE = REPO / "docs" / "difficulty_curve.png"

LAST_LEVEL = 50
DECADE = 10
BREATHERS = (11, 21, 31, 41)
# From this level on, every step must be losable.
FREE_FROM = 3
# A level is a spike when one random tap per step clears it less than 60 % as often as it
# clears the harder of its two neighbours (the first and last level have one neighbour).
SPIKE_RATIO = 0.6
# A step whose every tap time reaches the target cannot be lost.
FREE_SHARE = 1.0

# The record's table, as the game writes it (engine/storage/sqlite_store.cpp).
RECORD_TABLE = ("CREATE TABLE entries (key TEXT PRIMARY KEY NOT NULL, kind TEXT NOT NULL, "
                "int_value INTEGER, float_bits INTEGER, text_value TEXT) WITHOUT ROWID")
GOTO_BONUS = "NOTICE_GOTO_GOLD_LEVEL_AND_STEP"
# What a shot that breaks the target says it met.
TARGET_TAG = "Target"
# Game time after a bonus tap by which its coins are paid: the shot resolves 0.15 s after it
# starts and is saved a tenth of a second later.
BONUS_PAY_S = 0.45
# The shoot button's wait after the fire time is reset, and one frame of the headless clock.
FIRE_RATE_MS = 800
FRAME_MS = 1000 / 60
# Game time after the tap that the run keeps going, so the shot's line is written for sure.
AFTER_TAP_S = 0.05


# ---------------------------------------------------------------------------
# Running the game
# ---------------------------------------------------------------------------

def write_record(path, values):
    """A record.db holding only these integer keys; the game fills in the rest at start-up."""
    db = sqlite3.connect(path)
    try:
        db.execute(RECORD_TABLE)
        db.executemany("INSERT INTO entries (key, kind, int_value) VALUES (?, 'int', ?)",
                       sorted(values.items()))
        db.commit()
    finally:
        db.close()


class Game:
    """Runs of one game build on one set of assets, each in a data folder of its own."""

    def __init__(self, binary, assets, scratch):
        self.binary = str(binary)
        self.assets = str(assets)
        self.scratch = Path(scratch)
        self._count = 0
        self._lock = threading.Lock()

    def _folder(self):
        with self._lock:
            self._count += 1
            folder = self.scratch / f"run{self._count}"
        folder.mkdir(parents=True)
        return folder

    def run(self, record, seconds, script):
        """The trace lines of one run from a record holding `record`, with this script."""
        folder = self._folder()
        try:
            data = folder / "data"
            data.mkdir()
            write_record(data / "record.db", record)
            (folder / "script.txt").write_text(script)
            trace = folder / "trace.jsonl"
            done = subprocess.run(
                [self.binary, "--headless", "--assets", self.assets, "--data-dir", str(data),
                 "--seconds", f"{seconds:.3f}", "--trace", str(trace),
                 "--script", str(folder / "script.txt")],
                capture_output=True, text=True, timeout=120)
            if done.returncode != 0:
                raise RuntimeError(f"the game failed ({done.returncode}) on {record}: "
                                   f"{done.stderr.strip()[-400:]}")
            with open(trace) as f:
                return [json.loads(line) for line in f if line.strip()]
        finally:
            shutil.rmtree(folder, ignore_errors=True)


def ready_time(lines):
    """Game seconds of the first frame at which the step's gun may shoot: its strategy is built,
    the gun has arrived and the fire rate's wait since the last reset is over."""
    created = [l["t"] for l in lines if l.get("strategy", {}).get("event") == "created"]
    if not created:
        raise RuntimeError("the run built no step")
    ready = created[-1]
    for line in lines:
        if line.get("canShoot") is True and line["t"] >= ready:
            ready = line["t"]
        if line.get("notice") == "NOTICE_RESET_NEXT_FIRE_TIME":
            ready = max(ready, line["t"] + FIRE_RATE_MS)
    return (ready + FRAME_MS) / 1000.0


class Step:
    """What the taps of one step met, and what that says of the step."""

    def __init__(self, level, step, pattern, grid_ms, outcomes, bonus=False):
        self.level, self.step, self.pattern, self.bonus = level, step, pattern, bonus
        self.grid_ms = grid_ms
        self.outcomes = outcomes  # what each tap's shot met, in tap order

    @property
    def clears(self):
        """Per tap: the shot reached the target (on a bonus step: it paid gold)."""
        if self.bonus:
            return [o > 0 for o in self.outcomes]
        return [o == TARGET_TAG for o in self.outcomes]

    @property
    def share(self):
        return sum(self.clears) / len(self.clears) if self.clears else 0.0

    def windows(self):
        """Clear windows as (width in ms, whether it touches the ends of the tap span)."""
        found, run, start = [], 0, 0
        clears = self.clears
        for i, clear in enumerate(clears + [False]):
            if clear:
                if run == 0:
                    start = i
                run += 1
            elif run:
                found.append((run * self.grid_ms, start == 0 or i == len(clears)))
                run = 0
        return found

    @property
    def longest_ms(self):
        return max((w for w, _ in self.windows()), default=0)

    @property
    def narrowest_ms(self):
        # A window cut by the end of the span may be wider than it shows: use it only when the
        # step has no other.
        windows = self.windows()
        inner = [w for w, cut in windows if not cut]
        return min(inner or [w for w, _ in windows] or [0])

    @property
    def free(self):
        return not self.bonus and self.share >= FREE_SHARE


class TabledStep(Step):
    """A step as a table gives it, without its taps."""

    def __init__(self, level, step, pattern, share, longest_ms, narrowest_ms, bonus=False):
        super().__init__(level, step, pattern, 0, [], bonus)
        self._figures = (share, longest_ms, narrowest_ms)

    share = property(lambda self: self._figures[0])
    longest_ms = property(lambda self: self._figures[1])
    narrowest_ms = property(lambda self: self._figures[2])
    free = property(lambda self: not self.bonus and self.share >= FREE_SHARE)


def read_csv(path):
    """The level steps of a table write_csv wrote."""
    with open(path, newline="") as f:
        return [TabledStep(int(r["level"]), int(r["step"]), int(r["pattern"]), float(r["share"]),
                           float(r["longest_ms"]), float(r["narrowest_ms"]))
                for r in csv.DictReader(f) if r["kind"] == "level"]


def tap_times(span_s, grid_ms):
    count = max(1, int(round(span_s * 1000 / grid_ms)))
    return [k * grid_ms / 1000.0 for k in range(count)]


def step_plan(level_doc, levels):
    """(level, step, pattern) of every step of the chosen levels."""
    plan = []
    for entry in level_doc["data"]:
        if entry["level"] in levels:
            plan += [(entry["level"], s["step"], s["obstacle_strategy"]) for s in entry["data"]]
    return plan


def measure(game, steps, grid_ms, span_s, jobs, bonus=False, progress=None):
    """Plays every (level, step, pattern) of `steps` once per tap time; returns Steps in order.
    A step given as (level, step, pattern, game) is played by that game instead."""
    taps = tap_times(span_s, grid_ms)
    games = [s[3] if len(s) > 3 else game for s in steps]
    steps = [tuple(s[:3]) for s in steps]

    def record_of(level, step):
        if bonus:
            return {"level": 5, "step": 1, "goldlevel": level, "goldstep": step}
        return {"level": level, "step": step}

    def script_of(at):
        return (f"0.05 notice {GOTO_BONUS}\n" if bonus else "") + f"{at:.3f} shoot 0\n"

    # The gun may shoot at the same time after start-up on every step of one number, so one
    # probe per step number finds where the taps begin.
    starts = {}
    for (level, number, _), player in zip(steps, games):
        if number not in starts:
            lines = player.run(record_of(level, number), 2.5, script_of(2.4))
            starts[number] = ready_time(lines) + (0.1 if bonus else 0.0)

    outcomes = {}
    total = len(steps) * len(taps)
    done = 0
    began = time.monotonic()

    def one(key):
        index, k = key
        level, step, _ = steps[index]
        at = starts[step] + taps[k]
        if bonus:
            # A bonus shot writes no line of its own: what it paid shows in the record at the end.
            lines = games[index].run(record_of(level, step), at + BONUS_PAY_S, script_of(at))
            if not any(l.get("notice") == "NOTICE_SHOOT" for l in lines):
                raise RuntimeError(f"bonus level {level} step {step}: the tap at {at:.3f} s fired nothing")
            return key, lines[-1].get("record", {}).get("gold", 0)
        lines = games[index].run(record_of(level, step), at + AFTER_TAP_S, script_of(at))
        shots = [l["shot"] for l in lines if "shot" in l]
        refused = [l for l in lines if "shotRefused" in l]
        if not shots:
            why = refused[0]["shotRefused"] if refused else "no shot line"
            raise RuntimeError(f"level {level} step {step}: the tap at {at:.3f} s fired nothing ({why})")
        return key, shots[0]["decided"]

    keys = [(i, k) for i in range(len(steps)) for k in range(len(taps))]
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        for key, decided in pool.map(one, keys):
            outcomes[key] = decided
            done += 1
            if progress and (done % max(1, total // 50) == 0 or done == total):
                elapsed = time.monotonic() - began
                level, step, _ = steps[key[0]]
                progress(f"{done}/{total} runs, {elapsed:.0f} s (level {level} step {step})")
    return [Step(l, s, p, grid_ms, [outcomes[(i, k)] for k in range(len(taps))], bonus)
            for i, (l, s, p) in enumerate(steps)]


# ---------------------------------------------------------------------------
# Reading the curve
# ---------------------------------------------------------------------------

class Level:
    def __init__(self, number, steps):
        self.number = number
        self.steps = steps

    @property
    def chance(self):
        """The chance that one random tap per step clears the level."""
        return math.prod(s.share for s in self.steps)

    @property
    def share(self):
        return statistics.mean(s.share for s in self.steps)

    @property
    def window_ms(self):
        """The level's timing window: the narrowest of its steps' widest clear windows, the
        moment the player must hit on its tightest step."""
        return min(s.longest_ms for s in self.steps)


def levels_of(steps):
    by = {}
    for s in steps:
        by.setdefault(s.level, []).append(s)
    return [Level(n, by[n]) for n in sorted(by)]


def spikes(levels):
    """Levels a random tapper clears less than SPIKE_RATIO times as often as the harder of
    their neighbours."""
    by = {l.number: l for l in levels}
    found = []
    for level in levels:
        near = [by[n].chance for n in (level.number - 1, level.number + 1) if n in by]
        if near and level.chance < SPIKE_RATIO * min(near):
            found.append(level.number)
    return found


def free_steps(steps):
    return [(s.level, s.step) for s in steps if s.level >= FREE_FROM and s.free]


def decades(levels):
    """Per band of ten levels: mean share of clearing taps, mean chance of a random clear,
    median timing window."""
    rows = []
    for first in range(1, LAST_LEVEL + 1, DECADE):
        band = [l for l in levels if first <= l.number < first + DECADE]
        if not band:
            continue
        steps = [s for l in band for s in l.steps]
        rows.append({
            "levels": f"{band[0].number}-{band[-1].number}",
            "share": statistics.mean(s.share for s in steps),
            "chance": statistics.mean(l.chance for l in band),
            "window_ms": statistics.median(l.window_ms for l in band),
        })
    return rows


def narrowing(levels):
    """Whether the median timing window falls from each band of ten levels to the next."""
    medians = [row["window_ms"] for row in decades(levels)]
    return all(b < a for a, b in zip(medians, medians[1:]))


# ---------------------------------------------------------------------------
# Writing it down
# ---------------------------------------------------------------------------

def write_csv(path, steps):
    with open(path, "w", newline="") as f:
        out = csv.writer(f)
        out.writerow(["kind", "level", "step", "pattern", "taps", "share", "longest_ms",
                      "narrowest_ms", "free"])
        for s in steps:
            out.writerow(["bonus" if s.bonus else "level", s.level, s.step, s.pattern,
                          len(s.outcomes), f"{s.share:.3f}", s.longest_ms, s.narrowest_ms,
                          int(s.free)])


def markdown(steps, bonus_steps, grid_ms, span_s):
    levels = levels_of(steps)
    lines = [f"# Difficulty, one run per tap time every {grid_ms:g} ms over {span_s:g} s of each step",
             "", "| levels | share of taps that clear | chance a random tap per step clears | "
             "median timing window (ms) |", "|---|---|---|---|"]
    for row in decades(levels):
        lines.append(f"| {row['levels']} | {row['share']:.2f} | {row['chance']:.2f} | "
                     f"{row['window_ms']:.0f} |")
    lines += ["", f"Spikes: {', '.join(map(str, spikes(levels))) or 'none'}.",
              "Free steps: " + (", ".join(f"{l}-{s}" for l, s in free_steps(steps)) or "none") + ".",
              "", "A level's timing window is the narrowest of its steps' widest clear windows.",
              "", "| level | steps | chance | timing window (ms) | per step: pattern, share, "
              "widest / narrowest window (ms) |", "|---|---|---|---|---|"]
    for level in levels:
        per = " · ".join(f"{s.pattern}: {s.share:.2f}, {s.longest_ms:.0f}/{s.narrowest_ms:.0f}"
                         for s in level.steps)
        lines.append(f"| {level.number} | {len(level.steps)} | {level.chance:.3f} | "
                     f"{level.window_ms:.0f} | {per} |")
    if bonus_steps:
        lines += ["", "| bonus level | step | pattern | share of taps that pay | gold a tap pays |",
                  "|---|---|---|---|---|"]
        for s in bonus_steps:
            lines.append(f"| {s.level} | {s.step} | {s.pattern} | {s.share:.2f} | "
                         f"{statistics.mean(s.outcomes):.1f} |")
    return "\n".join(lines) + "\n"


def draw(path, steps):
    try:
        import matplotlib
    except ImportError:
        raise SystemExit("difficulty: drawing needs matplotlib (Debian's python3-matplotlib, for "
                         "/usr/bin/python3); the tables are written, draw them with "
                         "/usr/bin/python3 tools/difficulty/difficulty.py --draw-from CSV")
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    levels = levels_of(steps)
    numbers = [l.number for l in levels]
    fig, (top, bottom) = plt.subplots(2, 1, figsize=(10, 6.5), sharex=True,
                                      gridspec_kw={"height_ratios": [1, 1]})
    top.plot(numbers, [l.window_ms for l in levels], "o-", color="#a9785c", ms=4,
             label="timing window: the tightest step's widest clear window")
    for row, first in zip(decades(levels), range(1, LAST_LEVEL + 1, DECADE)):
        top.plot([first, first + DECADE - 1], [row["window_ms"]] * 2, "-", color="#5a3b28",
                 lw=2, alpha=0.6)
    top.plot([], [], "-", color="#5a3b28", lw=2, alpha=0.6, label="median of the decade")
    top.set_ylabel("window (ms)")
    top.set_ylim(bottom=0)
    bottom.plot(numbers, [l.chance for l in levels], "o-", color="#3b6ea5", ms=4,
                label="one random tap per step clears the level")
    bottom.plot(numbers, [l.share for l in levels], "-", color="#9bb7d4", lw=1,
                label="share of taps that clear (mean of the steps)")
    bottom.set_ylabel("chance")
    bottom.set_ylim(0, 1.02)
    bottom.set_xlabel("level")
    spiky = set(spikes(levels))
    free = {l for l, _ in free_steps(steps)}
    for axis in (top, bottom):
        for b in BREATHERS:
            if b in numbers:
                axis.axvline(b, color="#7fb77e", lw=1, ls="--")
        axis.grid(alpha=0.3)
    by = {l.number: l for l in levels}
    for n in spiky:
        bottom.plot(n, by[n].chance, "v", color="#d0342c", ms=10)
    for n in free:
        bottom.plot(n, by[n].chance, "s", mfc="none", color="#e08a00", ms=10)
    bottom.plot([], [], "v", color="#d0342c", label="spike")
    bottom.plot([], [], "s", mfc="none", color="#e08a00", label="level with a free step")
    bottom.plot([], [], "--", color="#7fb77e", label="breather (levels 11, 21, 31, 41)")
    top.legend(loc="upper right", fontsize=8)
    bottom.legend(loc="upper right", fontsize=8)
    top.set_title("veltrap: how hard each level is, measured by playing it")
    bottom.set_xticks(range(0, LAST_LEVEL + 1, 5))
    fig.tight_layout()
    fig.savefig(path, dpi=90)
    plt.close(fig)


# ---------------------------------------------------------------------------
# Measures for tools/levelgen
# ---------------------------------------------------------------------------

def measure_candidates(binary, assets, scratch, grid_ms, span_s, jobs, progress, known=()):
    """Plays every (band, pattern, types) levelgen may choose from, but those `known` already,
    and returns their rows.

    Each candidate is set on a step of a level of its band in a copy of the assets whose level
    file holds the candidates; as many copies as the candidates need."""
    sys.path.insert(0, str(REPO / "tools" / "levelgen"))
    import levelgen

    shipped = json.loads((Path(assets) / "Config" / "level.json").read_text())
    by_band = {}
    for band, pattern, types in levelgen.candidates():
        if (band, pattern, types) not in known:
            by_band.setdefault(band, []).append((pattern, types))
    plan, keys = [], []
    copies = 0
    for band, levels in levelgen.band_levels().items():
        waiting = list(by_band.get(band, []))
        slots = [(l, s) for l in levels for s in range(1, levelgen.MAX_STEPS + 1)]
        while waiting:
            batch, waiting = waiting[:len(slots)], waiting[len(slots):]
            copies += 1
            root = Path(scratch) / f"assets{copies}"
            shutil.copytree(assets, root)
            doc = json.loads(json.dumps(shipped))
            placed = {}
            for (level, step), (pattern, types) in zip(slots, batch):
                placed.setdefault(level, []).append(
                    {"step": step, "obstacle_strategy": pattern,
                     "obstacle_list": [{"obj_type": t, "index": i} for i, t in enumerate(types)]})
                keys.append((band, pattern, types))
            for entry in doc["data"]:
                if entry["level"] in placed:
                    entry["data"] = placed[entry["level"]]
            (root / "Config" / "level.json").write_text(json.dumps(doc))
            game = Game(binary, root, Path(scratch) / f"runs{copies}")
            plan += [(level, step, pattern, game)
                     for (level, step), (pattern, _) in zip(slots, batch)]
    progress(f"{len(plan)} candidate steps in {copies} copies of the level file")
    if not plan:
        return []
    steps = measure(None, plan, grid_ms, span_s, jobs, progress=progress)
    rows = []
    for (band, pattern, types), step in zip(keys, steps):
        rows.append({"speed": band[0], "spin": band[1], "pattern": pattern,
                     "types": "+".join(map(str, types)), "taps": len(step.outcomes),
                     "share": f"{step.share:.3f}", "narrowest_ms": step.narrowest_ms,
                     "longest_ms": step.longest_ms})
    return rows


def row_key(row):
    return ((int(row["speed"]), int(row["spin"])), int(row["pattern"]),
            tuple(int(t) for t in str(row["types"]).split("+")))


def read_measure_rows(path):
    if not Path(path).exists():
        return []
    with open(path, newline="") as f:
        return list(csv.DictReader(f))


def write_measures(path, rows):
    """The rows in the order levelgen lists its candidates."""
    sys.path.insert(0, str(REPO / "tools" / "levelgen"))
    import levelgen
    order = {key: i for i, key in enumerate(levelgen.candidates())}
    rows = sorted((r for r in rows if row_key(r) in order), key=lambda r: order[row_key(r)])
    with open(path, "w", newline="") as f:
        out = csv.DictWriter(f, fieldnames=list(rows[0]))
        out.writeheader()
        out.writerows(rows)


# ---------------------------------------------------------------------------

def scratch_root():
    """Where the runs' data folders go: memory when the machine has it, as every run writes a
    record."""
    return "/dev/shm" if os.path.isdir("/dev/shm") and os.access("/dev/shm", os.W_OK) else None


def level_range(text):
    first, _, last = text.partition("-")
    first, last = int(first), int(last or first)
    if not 1 <= first <= last:
        raise argparse.ArgumentTypeError("a range is FIRST-LAST, from 1")
    return range(first, last + 1)


def main(argv=None):
    parser = argparse.ArgumentParser(description="Measure the levels' difficulty by playing them.")
    parser.add_argument("--levels", type=level_range, default=range(1, LAST_LEVEL + 1),
                        help="levels to measure, FIRST-LAST (default 1-50)")
    parser.add_argument("--grid-ms", type=float, default=50.0, help="time between tap times")
    parser.add_argument("--span-s", type=float, default=4.0,
                        help="seconds of each step the taps cover, from when the gun may shoot")
    parser.add_argument("--jobs", type=int, default=min(8, os.cpu_count() or 1),
                        help="games run at once (default: 8 at most)")
    parser.add_argument("--bonus", action="store_true",
                        help="also the coin rates of the bonus levels' first steps")
    parser.add_argument("--game", default=str(DEFAULT_GAME), help="the veltrap program")
    parser.add_argument("--assets", default=str(DEFAULT_ASSETS), help="the game's assets")
    parser.add_argument("--out", default=str(DEFAULT_OUT), help="folder of the CSV and Markdown tables")
    parser.add_argument("--picture", default=str(DEFAULT_PICTURE), help="the PNG of the curve")
    parser.add_argument("--measure-steps", metavar="CSV",
                        help="instead, play every step levelgen may choose from and write what "
                             "it measures to CSV (tools/levelgen/step_measures.csv); steps the "
                             "file holds already are kept")
    parser.add_argument("--draw-from", metavar="CSV",
                        help="instead, draw the picture and the Markdown table of a CSV table "
                             "this tool wrote (give --grid-ms and --span-s it was taken with)")
    parser.add_argument("--again", action="store_true",
                        help="with --measure-steps: measure every step again")
    args = parser.parse_args(argv)

    if not args.draw_from and not os.access(args.game, os.X_OK):
        print(f"difficulty: {args.game} is not a program; build it first "
              "(cmake --preset release && cmake --build --preset release)", file=sys.stderr)
        return 2
    say = lambda text: print(f"difficulty: {text}", flush=True)
    if args.draw_from:
        steps = read_csv(args.draw_from)
        write_tables(args, steps, [], csv_too=False)
        say(f"drew {args.picture} and wrote {Path(args.out) / 'difficulty.md'}")
        return 0
    if args.measure_steps:
        # Steps the file holds already are kept, unless --again.
        kept = [] if args.again else read_measure_rows(args.measure_steps)
        with tempfile.TemporaryDirectory(prefix="veltrap-difficulty-", dir=scratch_root()) as tmp:
            rows = measure_candidates(args.game, args.assets, tmp, args.grid_ms, args.span_s,
                                      args.jobs, say, known={row_key(r) for r in kept})
        write_measures(args.measure_steps, kept + rows)
        say(f"measured {len(rows)} steps, kept {len(kept)}: {args.measure_steps}")
        return 0
    config = Path(args.assets) / "Config"
    level_doc = json.loads((config / "level.json").read_text())
    plan = step_plan(level_doc, args.levels)
    if not plan:
        print("difficulty: no such levels", file=sys.stderr)
        return 2
    with tempfile.TemporaryDirectory(prefix="veltrap-difficulty-", dir=scratch_root()) as tmp:
        game = Game(args.game, args.assets, tmp)
        say(f"{len(plan)} steps, {len(tap_times(args.span_s, args.grid_ms))} tap times each, "
            f"{args.jobs} games at once")
        steps = measure(game, plan, args.grid_ms, args.span_s, args.jobs, progress=say)
        write_tables(args, steps, [])
        bonus_steps = []
        if args.bonus:
            gold_doc = json.loads((config / "goldlevel.json").read_text())
            # Only the first step of each: a later one, laid out straight from a saved record,
            # has its gun travel in from the normal track and stop a thirtieth of the way short,
            # off the bonus track's line, where no shot meets a coin.
            gold_plan = [(e["level"], 1, e["data"][0]["obstacle_strategy"]) for e in gold_doc["data"]]
            say(f"bonus levels: {len(gold_plan)} steps")
            bonus_steps = measure(game, gold_plan, args.grid_ms, args.span_s, args.jobs,
                                  bonus=True, progress=say)
            write_tables(args, steps, bonus_steps)
    print(markdown(steps, bonus_steps, args.grid_ms, args.span_s).split("\n\nA level")[0])
    say(f"wrote {Path(args.out) / 'difficulty.csv'}, {Path(args.out) / 'difficulty.md'} "
        f"and {args.picture}")
    return 0


def write_tables(args, steps, bonus_steps, csv_too=True):
    out = Path(args.out)
    out.mkdir(parents=True, exist_ok=True)
    if csv_too:
        write_csv(out / "difficulty.csv", steps + bonus_steps)
    (out / "difficulty.md").write_text(markdown(steps, bonus_steps, args.grid_ms, args.span_s))
    Path(args.picture).parent.mkdir(parents=True, exist_ok=True)
    draw(args.picture, steps)


if __name__ == "__main__":
    sys.exit(main())
