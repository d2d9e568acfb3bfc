"""The game playing itself headless (--autoplay), and the first-frame report, read back from the
trace."""
import json
import os
import sqlite3
import subprocess
import sys
import tempfile
import unittest

VELTRAP = sys.argv.pop(1) if len(sys.argv) > 1 else "veltrap"
READ_MS = 800
FRAME_MS = 1000.0 / 60.0
UI_FAIL, UI_SUCCESS = 3, 5


ASSETS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets")
MAXLEVEL, LEVELS_PER_BONUS = 50, 5


def step_counts(name):
    """The number of steps of each level of a shipped level file, by level."""
    with open(os.path.join(ASSETS, "Config", name)) as f:
        return {level["level"]: len(level["data"]) for level in json.load(f)["data"]}


class Run:
    """One headless run in a data folder of its own, from a fresh or a saved record."""

    def __init__(self, folder, level=None, step=None, **saved):
        self.data = os.path.join(folder, "data")
        self.trace = os.path.join(folder, "trace.jsonl")
        self.script = os.path.join(folder, "script.txt")
        if level is not None:
            saved.update(level=level, step=step)
        if saved:
            self.play(0.05, autoplay=False)
            with sqlite3.connect(os.path.join(self.data, "record.db")) as db:
                for key, value in saved.items():
                    db.execute("INSERT OR REPLACE INTO entries(key, kind, int_value) "
                               "VALUES (?, 'int', ?)", (key, value))

    def play(self, seconds, script="", autoplay=True, extra=()):
        with open(self.script, "w") as f:
            f.write(script)
        args = [VELTRAP, "--headless", "--seconds", str(seconds), "--data-dir", self.data,
                "--trace", self.trace, "--script", self.script, *extra]
        if autoplay:
            args.append("--autoplay")
        self.done = subprocess.run(args, capture_output=True, text=True, timeout=300)
        assert self.done.returncode == 0, self.done.stderr[-2000:]
        with open(self.trace) as f:
            self.lines = [json.loads(l) for l in f if l.strip()]
        return self.lines

    def of(self, key):
        return [l for l in self.lines if key in l]

    def notices(self, name):
        return [l["t"] for l in self.lines if l.get("notice") == name]


class AutoPlay(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()

    def tearDown(self):
        self.dir.cleanup()

    def assertEveryShotReachesTheTarget(self, run):
        shots = run.of("shot")
        self.assertTrue(shots, "the autoplayer never shot")
        for line in shots:
            self.assertEqual(line["shot"]["decided"], "Target", line)
        self.assertEqual(run.notices("NOTICE_HIT_THE_OBSTACLE"), [])

    def test_it_clears_the_first_level_and_taps_the_success_screen_on(self):
        run = Run(self.dir.name)
        run.play(8)
        self.assertEveryShotReachesTheTarget(run)
        self.assertGreaterEqual(len(run.notices("NOTICE_HIT_THE_TARGET")), 1)
        taps = [l["autoplay"] for l in run.of("autoplay")]
        self.assertEqual(taps[0], {"tap": "buttonShoot", "level": 1, "step": 1})
        success = next(l["t"] for l in run.of("screen") if l["screen"] == UI_SUCCESS)
        on = next(l for l in run.of("autoplay") if l["autoplay"]["tap"] == "tick_img")
        self.assertLessEqual(abs(on["t"] - success - READ_MS), FRAME_MS + 1)
        self.assertGreaterEqual(run.lines[-1]["record"]["level"], 2)

    def test_two_runs_with_one_seed_play_the_same_game(self):
        # Bonus levels lay coin rows by chance; level 5 leads into the first of them.
        records = []
        for seed in ("7", "7"):
            with tempfile.TemporaryDirectory() as folder:
                run = Run(folder, level=5, step=1)
                run.play(20, extra=("--seed", seed))
                records.append(run.lines[-1]["record"])
        self.assertGreater(records[0]["goldlevel"], 0, "no bonus level was played")
        self.assertEqual(records[0], records[1])

    def test_on_a_busy_late_step_it_waits_for_a_clear_line(self):
        run = Run(self.dir.name, level=50, step=4)
        run.play(20)
        self.assertEveryShotReachesTheTarget(run)
        self.assertNotIn("error", json.dumps(run.of("autoplay")))

    def test_an_advert_over_the_hud_holds_it_back_with_one_note_not_a_flood(self):
        run = Run(self.dir.name)
        # The desktop stand-in covers the window with an interstitial after the success screen.
        run.play(8, extra=["--android", "stand-in"])
        taps = [l for l in run.of("autoplay") if l["autoplay"]["tap"] == "buttonShoot"]
        missed = [l for l in taps if "error" in l["autoplay"]]
        self.assertEqual(len(missed), 1, missed)
        self.assertIn("AdvertStandIn", missed[0]["autoplay"]["error"])
        landed_after = [l for l in taps if l["t"] > missed[0]["t"] and "error" not in l["autoplay"]]
        self.assertTrue(landed_after, "no shot landed once the advert had closed")
        self.assertEqual(len(run.of("shot")), len([l for l in taps if "error" not in l["autoplay"]]))

    def test_a_fail_screen_is_read_then_revived(self):
        run = Run(self.dir.name, level=3, step=2)
        # Long before the gun may shoot, as if a shot had struck an obstacle.
        run.play(3, "0.2 notice NOTICE_HIT_THE_OBSTACLE\n")
        fail = next(l["t"] for l in run.of("screen") if l["screen"] == UI_FAIL)
        tap = next(l for l in run.of("autoplay") if l["autoplay"]["tap"] == "tick_img")
        self.assertLessEqual(abs(tap["t"] - fail - READ_MS), FRAME_MS + 1)
        self.assertEqual(run.notices("NOTICE_RESUME_OBSTACLE"), [tap["t"]])
        self.assertEqual(run.notices("NOTICE_RESET_CURRENT_LEVEL"), [])


class EveryFrameRate(unittest.TestCase):
    RATES = {"30 Hz": "33.333", "60 Hz": "16.667", "90 Hz": "11.111", "120 Hz": "8.333"}

    def test_the_whole_game_plays_from_a_fresh_record_to_the_end_one_advance_a_step(self):
        levels, bonus = step_counts("level.json"), step_counts("goldlevel.json")
        normal_steps = [s for level in range(1, MAXLEVEL + 1) for s in range(1, levels[level] + 1)]
        # A bonus level of N steps builds steps 1 to N and plays all but the last (or its one).
        reached = range(1, (MAXLEVEL - 1) // LEVELS_PER_BONUS + 1)
        bonus_built = [s for level in reached for s in range(1, bonus[level] + 1)]
        bonus_played = sum(max(1, bonus[level] - 1) for level in reached)
        for rate, frame_ms in self.RATES.items():
            with self.subTest(rate), tempfile.TemporaryDirectory() as folder:
                run = Run(folder)
                # All done after about 485 s of game time (510 s at 30 Hz).
                run.play(600, extra=("--frame-ms", frame_ms))
                self.assertIn({"done": True}, [l["autoplay"] for l in run.of("autoplay")])
                self.assertNotIn("has been blocked", run.done.stderr)
                built = [(l["strategy"]["type"], l["strategy"]["step"])
                         for l in run.of("strategy") if l["strategy"]["event"] == "created"]
                self.assertEqual([s for kind, s in built if kind == 0], normal_steps)
                self.assertEqual([s for kind, s in built if kind == 1], bonus_built)
                advances = [l["tag"] for l in run.lines if l.get("notice") == "NOTICE_HIT_THE_TARGET"]
                self.assertEqual(advances.count(0), len(normal_steps))
                self.assertEqual(advances.count(1), bonus_played)
                # Each advance came from one shot that reached the target or a coin.
                self.assertEqual(len(run.of("shot")), len(advances))
                self.assertEqual(run.lines[-1]["record"]["level"], MAXLEVEL)


class SavedGames(unittest.TestCase):
    """Records that once stalled the game: each plays on."""

    CASES = [
        ("the last step of level 30", dict(level=30, step=5), None),
        ("a finished game", dict(level=50, step=5), None),
        ("a step the level lacks", dict(level=1, step=9), "level 1 has no step 9"),
        ("a level past the last", dict(level=999, step=1), "level 999 is not one the game plays"),
        ("a target the game lacks", dict(targetType=99), "target 99 is not in the game"),
        ("a gun the game lacks", dict(gunType=42), "gun 42 is not in the game"),
        ("inside a bonus level", dict(level=10, step=3, goldlevel=2, goldstep=2), None),
    ]

    def test_each_plays_on_and_a_step_is_cleared_within_20_seconds(self):
        for name, saved, mended in self.CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as folder:
                run = Run(folder, **saved)
                run.play(20)
                self.assertTrue(run.notices("NOTICE_HIT_THE_TARGET"), "no step was cleared")
                self.assertNotIn("has been blocked", run.done.stderr)
                if mended:
                    self.assertIn("the saved game is mended: " + mended, run.done.stderr)

    def test_a_bonus_level_number_out_of_range_is_mended_and_the_next_bonus_level_is_played(self):
        for goldlevel in (-3, 99):
            with self.subTest(goldlevel), tempfile.TemporaryDirectory() as folder:
                # Level 5 has 2 steps: clearing its last one starts the bonus level after it.
                run = Run(folder, level=5, step=2, goldlevel=goldlevel)
                run.play(20)
                self.assertIn("the saved game is mended: bonus level %d" % goldlevel,
                              run.done.stderr)
                hits = [l["tag"] for l in run.lines if l.get("notice") == "NOTICE_HIT_THE_TARGET"]
                self.assertIn(1, hits, "a step of bonus level 1 was cleared")
                self.assertGreaterEqual(run.lines[-1]["record"]["goldlevel"], 1)

    def test_a_bonus_level_left_by_a_quit_goes_on_and_no_step_is_scored_twice(self):
        with tempfile.TemporaryDirectory() as folder:
            run = Run(folder, level=10, step=3, goldlevel=2, goldstep=2)
            run.play(5)
            first = run.of("strategy")[0]["strategy"]
            self.assertEqual((first["type"], first["step"]), (1, 2), "it starts in the bonus level")
            prepared = [l["notice"] for l in run.lines
                        if str(l.get("notice")).startswith("NOTICE_PREPARE_NEXT")]
            # The normal step before the bonus level is not played, and so not scored, again.
            self.assertEqual(prepared[0], "NOTICE_PREPARE_NEXT_GOLD_LEVEL_AND_STEP")
            hits = [l["tag"] for l in run.lines if l.get("notice") == "NOTICE_HIT_THE_TARGET"]
            self.assertEqual(hits[0], 1)
            # Bonus level 2 has 3 steps: its step 2 was the last it plays, then level 11.
            self.assertIn(7, [l["screen"] for l in run.of("screen")])
            self.assertEqual(run.lines[-1]["record"]["level"], 11)


class FirstFrameReport(unittest.TestCase):
    def test_it_says_shown_once_the_stage_and_hud_are_up_and_ends_the_run(self):
        with tempfile.TemporaryDirectory() as folder:
            run = Run(folder)
            run.play(30, autoplay=False, extra=["--report-first-frame"])
            said = run.done.stdout.splitlines()
            self.assertEqual(len(said), 1, said)
            self.assertTrue(said[0].startswith("shown"), said)
            end = run.lines[-1]["t"]
            self.assertLess(end, 30000)
            self.assertLessEqual(run.of("strategy")[0]["t"], end)
            self.assertEqual(run.of("screen")[0]["screen"], 1)


if __name__ == "__main__":
    unittest.main()
