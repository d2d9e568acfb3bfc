"""Nothing earned is ever lost: the game is killed (SIGKILL) right after one commit of its record
after another, over a stretch of autoplayed play, a run of shop purchases and a run of
achievement claims, and after every kill the record must open, stand on a step the content has,
hold exactly the coins the purchases and claims account for, and play on when relaunched.

Each kill comes with a power cut (tests/support/power_cut.cpp, preloaded into the game): every
record file loses what was written to it since its last fsync. The record the cut leaves must
hold exactly what the kill alone left, the commit the game had just reported included, and the
relaunch plays on from it.

The stretches are chains: each launch starts from the record the last kill left and is killed
right after its first commit; when that commit did not move the record on (a level's last step
adds its score before the success screen moves to the next level), the next launch starts from
the same record and is killed one commit later. So each launch is a kill right after a commit,
and each relaunch from a killed record must play on to its own commit."""
import itertools
import json
import os
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import time
import unittest
from concurrent.futures import ThreadPoolExecutor

VELTRAP = sys.argv.pop(1) if len(sys.argv) > 1 else "veltrap"
# How the power cut is preloaded: the variable (LD_PRELOAD, or QEMU_SET_ENV=LD_PRELOAD under an
# emulator) and the library.
PRELOAD = sys.argv.pop(1) if len(sys.argv) > 1 else None
POWER_CUT = sys.argv.pop(1) if len(sys.argv) > 1 else None
ASSETS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets")
# Kill points of the stretch of autoplayed play from a fresh record, and from level 20.
STRETCH_KILLS = 100
LATE_STRETCH_KILLS = 50
# A launch that has not reached the commit it is to be killed after in this much game time does
# not play on.
LAUNCH_SECONDS = 60
MAX_COMMITS_WITHOUT_PROGRESS = 16
GUN_PRICE = 90
HUD = "Canvas/MapRoot/MainUI/Offset/"
SHOP = "Canvas/UIRoot/Shop/Offset/img_bg/"
TASKS = "Canvas/UIRoot/TaskUI/Offset/img_bg/scrollRect_achievements/Viewport/Content/"
NEW_GUN = "Canvas/UIRoot/Shop/newGun/"
# Two random gun unlocks (each with its highlight run and the new gun shown after it: the first
# left for later, the second put in play at once) and two targets bought by their own button.
PURCHASES = (f"1.0 tap {HUD}btn_prop\n"
             f"1.3 tap {SHOP}gunroot/btn_unlock\n"
             f"3.6 tap {NEW_GUN}btn_later\n"
             f"4.0 tap {SHOP}gunroot/btn_unlock\n"
             f"6.4 tap {NEW_GUN}btn_use\n"
             f"7.0 tap {SHOP}toggle_group/toggle_target\n"
             f"7.3 tap {SHOP}targetroot/scrollrect/Viewport/Content/item_shop_target_3/btn_reward\n"
             f"7.6 tap {SHOP}targetroot/scrollrect/Viewport/Content/item_shop_target_5/btn_reward\n")
PURCHASE_SECONDS = 8.5
CLAIMS = (f"1.0 tap {HUD}btn_task\n"
          f"1.4 tap {TASKS}item_achievement_0/btn_reward\n"
          f"1.8 tap {TASKS}item_achievement_1/btn_reward\n")
CLAIM_SECONDS = 2.5


def steps_per_level(name):
    with open(os.path.join(ASSETS, "Config", name + ".json")) as f:
        return {level["level"]: len(level["data"]) for level in json.load(f)["data"]}


LEVEL_STEPS = steps_per_level("level")
GOLD_LEVEL_STEPS = steps_per_level("goldlevel")
with open(os.path.join(ASSETS, "Config", "reward.json")) as f:
    REWARDS = [goal["coin"] for goal in json.load(f)["data"]]


def ids(text):
    return [int(part) for part in text.split("_")] if text and text.strip() else []


def stored(path):
    """Every value stored in the file at `path`, or an AssertionError saying why it cannot be
    read."""
    db = sqlite3.connect(f"file:{path}?mode=ro", uri=True)
    try:
        verdict = db.execute("PRAGMA integrity_check").fetchone()[0]
        if verdict != "ok":
            raise AssertionError(f"the record is damaged: {verdict}")
        return dict(db.execute("SELECT key, COALESCE(int_value, text_value) FROM entries"))
    finally:
        db.close()


def read_record(data):
    """Every value of the record, or an AssertionError saying why it cannot be read."""
    values = stored(os.path.join(data, "record.db"))
    # As the game reads it: a missing key is 0 or "", and a level or step below 1 is 1.
    record = {"gold": 0, "score": 0, "accumulateGold": 0, "goldlevel": 0, "claim": "",
              "owned_gun_list": "", "owned_target_list": "", **values}
    for key in ("level", "step", "goldstep"):
        record[key] = max(1, record.get(key) or 0)
    return record


def position(record):
    return tuple(record.get(key) for key in ("level", "step", "goldlevel", "goldstep"))


def launch(data, kill_after=None, seconds=LAUNCH_SECONDS, script=None, autoplay=False,
           cut_at_write=None):
    """Runs the game on `data`; True when it was killed after its commit `kill_after`, or by the
    power cut just before its write `cut_at_write` to a record file."""
    args = [VELTRAP, "--headless", "--seconds", str(seconds), "--data-dir", data]
    if autoplay:
        args.append("--autoplay")
    if script:
        path = os.path.join(os.path.dirname(data), "script.txt")
        with open(path, "w") as f:
            f.write(script)
        args += ["--script", path]
    if kill_after:
        args += ["--kill-after-commits", str(kill_after)]
    env = dict(os.environ)
    if POWER_CUT:
        if PRELOAD == "LD_PRELOAD":
            env["LD_PRELOAD"] = POWER_CUT
        else:
            env[PRELOAD.split("=")[0]] = f"{PRELOAD.split('=')[1]}={POWER_CUT}"
        # The sanitizers' library need not come first: the cut only passes calls on.
        env["ASAN_OPTIONS"] = ":".join(filter(None, [env.get("ASAN_OPTIONS"),
                                                     "verify_asan_link_order=0"]))
        if cut_at_write:
            env["VELTRAP_POWER_CUT_AT_WRITE"] = str(cut_at_write)
    done = subprocess.run(args, capture_output=True, text=True, timeout=300, env=env)
    if done.returncode == -9:
        return True
    if done.returncode != 0:
        raise AssertionError(f"the game stopped with status {done.returncode}: "
                             f"{done.stderr[-1500:]}")
    return False


def copy_record(source, target):
    shutil.rmtree(target, ignore_errors=True)
    os.makedirs(target)
    if source:
        for name in os.listdir(source):
            if name.startswith("record.db"):
                shutil.copy2(os.path.join(source, name), target)


def make_record(folder, values):
    """A record saved by the game, then given `values`."""
    data = os.path.join(folder, "start")
    launch(data, seconds=0.05)
    db = sqlite3.connect(os.path.join(data, "record.db"))
    db.executemany("REPLACE INTO entries (key, kind, int_value, text_value) VALUES (?, ?, ?, ?)",
                   [(k, "int", v, None) if isinstance(v, int) else (k, "text", None, v)
                    for k, v in values.items()])
    db.commit()
    db.close()
    return data


class Findings:
    """What the kills found, each finding with the kill that found it."""

    def __init__(self):
        self.faults = []
        self.kills = 0
        self.cuts = 0
        self.writes_cut = 0

    def check(self, where, condition, what):
        if not condition:
            self.faults.append(f"{where}: {what}")

    def check_power_cut(self, where, data):
        """The record after the power cut holds what the kill alone left in it."""
        if not POWER_CUT:
            return
        killed = os.path.join(data, "record.db.before-cut")
        try:
            reported = stored(killed)
            kept = stored(os.path.join(data, "record.db"))
        except (sqlite3.Error, AssertionError) as error:
            self.check(where, False, f"after the power cut the record does not open: {error}")
            return
        finally:
            for suffix in ("", "-wal", "-shm"):
                if os.path.exists(killed + suffix):
                    os.remove(killed + suffix)
        self.cuts += 1
        lost = {key: (value, kept.get(key)) for key, value in reported.items()
                if kept.get(key) != value}
        lost.update({key: (None, value) for key, value in kept.items() if key not in reported})
        self.check(where, not lost, f"the power cut lost what the game had saved (saved, kept): "
                                    f"{lost}")


def check_step(findings, where, record):
    level, step = record.get("level"), record.get("step")
    findings.check(where, level in LEVEL_STEPS and 1 <= step <= LEVEL_STEPS[level],
                   f"level {level} step {step} is not in the content")
    gold_level, gold_step = record["goldlevel"], record["goldstep"]
    findings.check(where, gold_level == 0 or (gold_level in GOLD_LEVEL_STEPS and
                                              1 <= gold_step <= GOLD_LEVEL_STEPS[gold_level]),
                   f"bonus level {gold_level} step {gold_step} is not in the content")


def chain(folder, start, kills, findings):
    """Kills after kills over autoplayed play from the record in `start` (None: a fresh one);
    gives the level and step of each kill."""
    base, after, stalled, covered = start, 1, 0, []
    for number in range(kills):
        work = os.path.join(folder, f"kill{number % 2}")
        copy_record(base, work)
        where = f"{os.path.basename(folder)} kill {number + 1} (commit {after} of a launch)"
        if not launch(work, kill_after=after, autoplay=True):
            findings.check(where, False, "the relaunch played on to no commit")
            return covered
        findings.kills += 1
        findings.check_power_cut(where, work)
        try:
            record = read_record(work)
        except (sqlite3.Error, AssertionError) as error:
            findings.check(where, False, f"the record does not open: {error}")
            return covered
        check_step(findings, where, record)
        findings.check(where, record["score"] == record["accumulateGold"],
                       f"score {record['score']} and its total {record['accumulateGold']} are "
                       "apart")
        covered.append(position(record)[:2])
        before = read_record(base) if base else {}
        if position(record)[:2] != position(before)[:2]:
            kept = os.path.join(folder, f"base{number % 2}")
            copy_record(work, kept)
            base, after, stalled = kept, 1, 0
            continue
        if position(record) != position(before):
            # Killed inside a bonus level: the relaunch must play on; the chain itself walks the
            # bonus level from the record before it, a commit further each time.
            findings.check(where, launch(work, kill_after=1, autoplay=True),
                           "the relaunch from inside a bonus level played on to no commit")
        after, stalled = after + 1, stalled + 1
        if stalled >= MAX_COMMITS_WITHOUT_PROGRESS:
            findings.check(where, False, f"{stalled} commits in a row moved no level or step on")
            return covered
    return covered


def scripted(folder, start, script, seconds, findings, check):
    """Kills after each commit of one scripted run from `start`, each checked, then relaunched
    with the same script and checked again; then, with the power cut, cuts the power just before
    each write of the run to a record file in turn, each checked. Gives the number of commits of
    the run."""
    commits = 0
    # Each kill point in turn, until a run ends before its kill.
    while True:
        work = os.path.join(folder, "work")
        copy_record(start, work)
        where = f"{os.path.basename(folder)} kill after commit {commits + 1}"
        if not launch(work, kill_after=commits + 1, seconds=seconds, script=script):
            if POWER_CUT:
                cut_at_each_write(folder, start, script, seconds, findings, check)
            return commits
        commits += 1
        findings.kills += 1
        findings.check_power_cut(where, work)
        check(where, read_record(work))
        launch(work, seconds=seconds, script=script)
        check(where + ", relaunched", read_record(work))


def cut_at_each_write(folder, start, script, seconds, findings, check):
    """Cuts the power just before each write of one scripted run to a record file in turn, the
    writes inside a commit and those of the closing checkpoint included, until a run ends before
    its cut."""
    for write in itertools.count(1):
        work = os.path.join(folder, "work")
        copy_record(start, work)
        if not launch(work, seconds=seconds, script=script, cut_at_write=write):
            return
        where = f"{os.path.basename(folder)} power cut at write {write}"
        findings.writes_cut += 1
        findings.check_power_cut(where, work)
        check(where, read_record(work))


class KillAtEveryCommit(unittest.TestCase):
    def test_no_kill_right_after_a_commit_loses_or_splits_a_change(self):
        started = time.monotonic()
        findings = Findings()
        with tempfile.TemporaryDirectory() as folder:
            purchase_start = make_record(os.path.join(folder, "purchase-start"),
                                         {"gold": 1000, "owned_gun_list": "1",
                                          "owned_target_list": "1"})
            claim_start = make_record(os.path.join(folder, "claim-start"),
                                      {"gold": 100, "level": 6, "score": 150,
                                       "accumulateGold": 150, "claim": ""})

            def purchase_check(where, record):
                guns = ids(record["owned_gun_list"])
                targets = ids(record["owned_target_list"])
                paid = GUN_PRICE * (len(guns) - 1) + sum(5 * t for t in targets if t != 1)
                findings.check(where, 1000 - record["gold"] == paid,
                               f"{1000 - record['gold']} coins spent for guns {guns} and "
                               f"targets {targets}, which cost {paid}")

            def claim_check(where, record):
                claimed = ids(record["claim"])
                findings.check(where, len(claimed) == len(set(claimed)),
                               f"a goal is claimed twice: {claimed}")
                paid = sum(REWARDS[goal] for goal in claimed)
                findings.check(where, record["gold"] - 100 == paid,
                               f"{record['gold'] - 100} coins paid for the claims {claimed}, "
                               f"whose rewards are {paid}")

            tasks = [
                lambda: chain(os.path.join(folder, "from-the-start"), None, STRETCH_KILLS,
                              findings),
                lambda: chain(os.path.join(folder, "from-level-20"),
                              make_record(os.path.join(folder, "level-20"),
                                          {"level": 20, "step": 1, "date": "2026:01:01",
                                           "playdays": 1, "firstGame": 1}),
                              LATE_STRETCH_KILLS, findings),
                lambda: scripted(os.path.join(folder, "purchase"), purchase_start, PURCHASES,
                                 PURCHASE_SECONDS, findings, purchase_check),
                lambda: scripted(os.path.join(folder, "claim"), claim_start, CLAIMS,
                                 CLAIM_SECONDS, findings, claim_check),
            ]
            with ThreadPoolExecutor(max_workers=2) as pool:
                early, late, purchases, claims = [f.result() for f in
                                                  [pool.submit(t) for t in tasks]]

        steps = sorted(set(early) | set(late))
        cut = (f" and with a power cut ({findings.cuts} cuts checked)" if POWER_CUT else "")
        print(f"\nkill test: {findings.kills} kills, each right after a commit{cut}, in "
              f"{time.monotonic() - started:.0f} s: {len(early)} over autoplayed play from a "
              f"fresh record (to level {early[-1][0] if early else '-'}), {len(late)} from level "
              f"20 (to level {late[-1][0] if late else '-'}), {len(steps)} steps killed in; "
              f"{purchases} (every commit) of 2 gun unlocks and 2 target purchases; "
              f"{claims} (every commit) of 2 claims; "
              f"{findings.writes_cut} power cuts just before each write of those two runs; "
              f"{len(findings.faults)} faults found",
              file=sys.stderr)
        for fault in findings.faults[:20]:
            print("  " + fault, file=sys.stderr)
        self.assertEqual(findings.faults, [])
        self.assertGreaterEqual(len(early) + len(late), STRETCH_KILLS + LATE_STRETCH_KILLS)
        self.assertGreaterEqual(purchases, 4)
        self.assertGreaterEqual(claims, 2)
        if POWER_CUT:
            self.assertEqual(findings.cuts, findings.kills + findings.writes_cut)
            self.assertGreater(findings.writes_cut, 0)


if __name__ == "__main__":
    unittest.main()
