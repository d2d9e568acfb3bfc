"""The stage flow and shooting of the whole game, headless, read back from the trace."""
import json
import os
import sqlite3
import subprocess
import sys
import tempfile
import unittest

VELTRAP = sys.argv.pop(1) if len(sys.argv) > 1 else "veltrap"
FRAME_MS = 1000.0 / 60.0


def lines_of(trace):
    with open(trace) as f:
        return [json.loads(l) for l in f if l.strip()]


class Run:
    """One headless run in a data folder of its own, from a saved record."""

    def __init__(self, folder, level=None, step=None):
        self.data = os.path.join(folder, "data")
        self.trace = os.path.join(folder, "trace.jsonl")
        self.script = os.path.join(folder, "script.txt")
        if level is not None:
            self._play("0.05", [])
            with sqlite3.connect(os.path.join(self.data, "record.db")) as db:
                for key, value in (("level", level), ("step", step)):
                    db.execute("UPDATE entries SET int_value=? WHERE key=?", (value, key))

    def _play(self, seconds, extra):
        done = subprocess.run([VELTRAP, "--headless", "--seconds", seconds, "--data-dir",
                               self.data, "--trace", self.trace, *extra],
                              capture_output=True, text=True, timeout=120)
        assert done.returncode == 0, done.stderr
        return lines_of(self.trace)

    def play(self, seconds, script=""):
        with open(self.script, "w") as f:
            f.write(script)
        self.lines = self._play(str(seconds), ["--script", self.script])
        return self.lines

    def times(self, **match):
        key, value = next(iter(match.items()))
        return [l["t"] for l in self.lines if l.get(key) == value]

    def first(self, key, **fields):
        for l in self.lines:
            if key in l and all(l[key].get(k) == v for k, v in fields.items()):
                return l
        raise AssertionError(f"no {key} line with {fields}")


class StageFlow(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()

    def tearDown(self):
        self.dir.cleanup()

    def assertAbout(self, actual, expected, frames=1):
        self.assertLessEqual(abs(actual - expected), frames * FRAME_MS + 1,
                             f"{actual} ms is not within {frames} frame(s) of {expected} ms")

    def test_a_saved_third_step_travels_the_gun_there_from_where_step_2_left_it(self):
        run = Run(self.dir.name, level=7, step=3)
        run.play(2)
        created = run.first("strategy", event="created")
        self.assertEqual(created["strategy"]["step"], 3)
        start = run.first("gunTravel", event="start")
        # Played from step 1, every travel stops a thirtieth of its way short.
        on_step_2 = 62 - 20 * 29 / 30
        self.assertAlmostEqual(start["gunTravel"]["from"][0], on_step_2, places=3)
        self.assertEqual(start["gunTravel"]["from"][1:], [1, -5])
        self.assertEqual(start["gunTravel"]["to"], [22, 1, -5])
        end = run.first("gunTravel", event="end")
        self.assertAbout(end["t"] - start["t"], 600)
        self.assertAlmostEqual(end["gunTravel"]["at"][0], 22 + (on_step_2 - 22) / 30, places=3)
        shoot = [(l["t"], l["canShoot"]) for l in run.lines if "canShoot" in l]
        self.assertEqual([allowed for _, allowed in shoot], [False, True])
        self.assertEqual(shoot[1][0], end["t"])

    def test_clearing_a_step_follows_the_timeline_of_the_next_step(self):
        run = Run(self.dir.name, level=3, step=1)
        run.play(4, "1.0 message GameManager ChunkDetach\n")
        detach = run.times(notice="NOTICE_DESTROY_BULLET")[0]
        self.assertEqual(run.times(notice="NOTICE_PREPARE_NEXT_LEVEL_AND_STEP"), [detach])
        self.assertAbout(run.first("strategy", event="created", step=2)["t"] - detach, 500)
        self.assertAbout(run.first("strategy", event="ended", id=1)["t"] - detach, 500)
        hit = run.times(notice="NOTICE_HIT_THE_TARGET")
        self.assertEqual(len(hit), 1)
        self.assertAbout(hit[0] - detach, 1000)
        travel = run.first("gunTravel", event="start")
        self.assertEqual(travel["t"], hit[0])
        self.assertEqual(travel["gunTravel"]["to"], [42, 1, -5])
        self.assertAbout(run.first("gunTravel", event="end")["t"] - hit[0], 600)
        self.assertEqual(run.lines[-1]["record"]["step"], 2)
        self.assertEqual(run.lines[-1]["record"]["score"], 6)

    def test_clearing_the_last_step_asks_for_the_success_screen(self):
        run = Run(self.dir.name, level=3, step=2)
        run.play(4, "1.5 message GameManager ChunkDetach\n")
        detach = run.times(notice="NOTICE_DESTROY_BULLET")[0]
        self.assertAbout(run.times(notice="NOTICE_SHOW_TOP_PROGRESS")[0] - detach, 500)
        self.assertAbout(run.times(notice="NOTICE_GOTO_SUCCESS_PAGE")[0] - detach, 1000)
        self.assertIn(5, [l["screen"] for l in run.lines if "screen" in l])

    def test_a_target_shedding_many_chunks_advances_once(self):
        run = Run(self.dir.name, level=3, step=1)
        run.play(3, "".join(f"{1 + i * 0.1:.1f} message GameManager ChunkDetach\n"
                            for i in range(5)))
        self.assertEqual(len(run.times(notice="NOTICE_DESTROY_BULLET")), 1)
        self.assertEqual(len(run.times(notice="NOTICE_HIT_THE_TARGET")), 1)

    def test_hitting_an_obstacle_asks_for_the_first_fail_screen_at_step_one_else_the_fail_screen(self):
        for step, screen in ((1, 4), (2, 3)):
            with self.subTest(step=step):
                run = Run(os.path.join(self.dir.name, str(step)), level=3, step=step)
                run.play(2, "1.0 notice NOTICE_HIT_THE_OBSTACLE\n")
                self.assertEqual(len(run.times(notice="NOTICE_PAUSE_OBSTACLE")), 1)
                screens = [l["screen"] for l in run.lines if "screen" in l]
                self.assertEqual(screens, [1, screen])


class Shooting(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()

    def tearDown(self):
        self.dir.cleanup()

    def test_a_clear_shot_on_a_fresh_record_shatters_the_target_and_the_game_moves_on(self):
        run = Run(self.dir.name)
        run.play(4, "1.0 shoot 0\n")
        shot = next(l for l in run.lines if "shot" in l)
        self.assertEqual(shot["shot"]["decided"], "Target")
        resolved = next(l for l in run.lines if "shotResolved" in l)
        self.assertLessEqual(abs(resolved["t"] - shot["t"] - 150), FRAME_MS + 1)
        detach = run.times(notice="NOTICE_DESTROY_BULLET")
        self.assertEqual(len(detach), 1)
        self.assertLessEqual(abs(detach[0] - resolved["t"] - 110), FRAME_MS + 1)
        self.assertEqual(len(run.times(notice="NOTICE_HIT_THE_TARGET")), 1)
        self.assertEqual(run.lines[-1]["record"]["score"], 5)

    def test_the_remote_switch_set_to_zero_fires_nothing(self):
        run = Run(self.dir.name)
        run.play(3, "0.5 remote 0\n1.0 shoot 0\n")
        self.assertEqual(run.times(notice="NOTICE_PAUSE_OBSTACLE"), [])
        self.assertFalse(any("shot" in l for l in run.lines))
        self.assertEqual(run.times(notice="NOTICE_DESTROY_BULLET"), [])


if __name__ == "__main__":
    unittest.main()
