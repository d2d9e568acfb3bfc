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


class Run:
    """One headless run in a data folder of its own, from a fresh or a saved record."""

    def __init__(self, folder, level=None, step=None):
        self.data = os.path.join(folder, "data")
        self.trace = os.path.join(folder, "trace.jsonl")
        self.script = os.path.join(folder, "script.txt")
        if level is not None:
            self.play(0.05, autoplay=False)
            with sqlite3.connect(os.path.join(self.data, "record.db")) as db:
                for key, value in (("level", level), ("step", step)):
                    db.execute("UPDATE entries SET int_value=? WHERE key=?", (value, key))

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
        run = Run(self.dir.name, level=57, step=4)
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
