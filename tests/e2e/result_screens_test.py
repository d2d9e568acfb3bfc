"""The fail and success screens of the whole game, headless, worked by taps and read back from
the trace."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
# Importing it takes the program's path off the command line.
import stage_test  # noqa: E402
from stage_test import Run  # noqa: E402

FAIL, FIRST_FAIL, SUCCESS = 3, 4, 5
TAP_FAIL = "tap Canvas/UIRoot/FailPage/"
TAP_FIRST_FAIL = "tap Canvas/UIRoot/FirstFailPage/"
TAP_SUCCESS = "tap Canvas/UIRoot/SuccessPage/"


def screens(run):
    return [l["screen"] for l in run.lines if "screen" in l]


def errors(run):
    return [l for l in run.lines if "error" in l]


def created_after(run, t):
    return [l["strategy"] for l in run.lines
            if "strategy" in l and l["strategy"]["event"] == "created" and l["t"] > t]


class ResultScreens(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()

    def tearDown(self):
        self.dir.cleanup()

    def test_a_failed_second_step_revives_then_the_cleared_level_leads_to_the_next_one(self):
        # Level 3 is the first with a second step.
        run = Run(self.dir.name, level=3, step=1)
        run.play(8, "1.0 message GameManager ChunkDetach\n"
                    "3.0 notice NOTICE_HIT_THE_OBSTACLE\n"
                    f"3.5 {TAP_FAIL}tick_img\n"
                    "4.5 message GameManager ChunkDetach\n"
                    f"6.5 {TAP_SUCCESS}tick_img\n")
        self.assertEqual(errors(run), [])
        self.assertEqual(screens(run), [1, FAIL, SUCCESS])
        revived = run.times(notice="NOTICE_RESUME_OBSTACLE")
        self.assertEqual(len(revived), 1)
        self.assertEqual(run.times(notice="NOTICE_RESET_CURRENT_LEVEL"), [],
                         "no countdown runs out after the revive")
        success = run.times(notice="NOTICE_GOTO_SUCCESS_PAGE")
        self.assertEqual(len(success), 1)
        next_level = run.times(notice="NOTICE_GOTO_NEXT_LEVEL")
        self.assertEqual(len(next_level), 1)
        rebuilt = [s for s in created_after(run, revived[0])
                   if run.first("strategy", id=s["id"])["t"] < next_level[0]]
        self.assertEqual(rebuilt, [], "play went on at the failed step: nothing was built again "
                                      "before the level was cleared")
        built = created_after(run, next_level[0] - 1)
        self.assertEqual([s["step"] for s in built], [1], "step 1 of the next level is built")
        self.assertEqual(run.times(notice="NOTICE_SHOW_RIGHTBUTTONS"), next_level)
        record = run.lines[-1]["record"]
        self.assertEqual((record["level"], record["step"]), (4, 1))

    def test_a_fresh_player_failing_at_step_one_restarts_clears_level_one_and_gets_level_two(self):
        run = Run(self.dir.name)
        run.play(6, "1.0 notice NOTICE_HIT_THE_OBSTACLE\n"
                    f"1.5 {TAP_FIRST_FAIL}tick_img\n"
                    "2.5 message GameManager ChunkDetach\n"
                    f"4.5 {TAP_SUCCESS}tick_img\n")
        self.assertEqual(errors(run), [])
        self.assertEqual(screens(run), [1, FIRST_FAIL, SUCCESS])
        self.assertEqual(len(run.times(notice="NOTICE_RESET_CURRENT_LEVEL")), 1)
        self.assertEqual(len(run.times(notice="NOTICE_GOTO_NEXT_LEVEL")), 1)
        record = run.lines[-1]["record"]
        self.assertEqual((record["level"], record["step"]), (2, 1))

    def test_an_untouched_fail_screen_restarts_the_level_three_seconds_after_it_opened(self):
        run = Run(self.dir.name, level=3, step=2)
        run.play(6, "1.0 notice NOTICE_HIT_THE_OBSTACLE\n")
        self.assertEqual(screens(run), [1, FAIL])
        opened = [l["t"] for l in run.lines if l.get("screen") == FAIL][0]
        reset = run.times(notice="NOTICE_RESET_CURRENT_LEVEL")
        self.assertEqual(len(reset), 1)
        self.assertLessEqual(abs(reset[0] - opened - 3000), 2 * stage_test.FRAME_MS + 1)
        self.assertEqual(created_after(run, reset[0] - 1)[0]["step"], 1)
        self.assertEqual(run.lines[-1]["record"]["step"], 1)


if __name__ == "__main__":
    unittest.main()
