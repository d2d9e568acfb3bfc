"""The shipped levels follow the difficulty curve, and the game plays their steps as measured.

    python3 tools/difficulty/test_curve.py [VELTRAP]

Without a program only the curve is read, from the shipped level file and the measures of its
steps (tools/levelgen/step_measures.csv, made by playing them); with one, a step of the first,
the middle and the last levels is played again on a coarse grid and must agree with its measure.
"""

import json
import statistics
import sys
import tempfile
import unittest
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
sys.path.insert(0, str(HERE.parent / "levelgen"))
import difficulty  # noqa: E402
import levelgen  # noqa: E402

VELTRAP = sys.argv.pop(1) if len(sys.argv) > 1 else None
ASSETS = levelgen.REPO / "assets"
# The replay's grid: three times as coarse as the measures', so the suite stays quick, over
# the same three seconds; and the bands replayed: the first levels, the middle, the last.
REPLAY_GRID_MS = 150
REPLAY_SPAN_S = 3.0
REPLAY_BANDS = ((4, 3), (6, 5), (8, 5))
# How far a coarse replay's share of clearing taps may stray from the measure.
REPLAY_TOLERANCE = 0.25


def shipped_steps():
    """(level, step, pattern, types) of levels 1 to 50 as shipped."""
    doc = json.loads((ASSETS / "Config" / "level.json").read_text())
    return [(entry["level"], s["step"], s["obstacle_strategy"],
             tuple(e["obj_type"] for e in s["obstacle_list"][:levelgen.ENTRIES_READ[s["obstacle_strategy"]]]))
            for entry in doc["data"] if entry["level"] <= levelgen.LAST_LEVEL for s in entry["data"]]


class ShippedCurve(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        measures = levelgen.read_measures()
        cls.steps = []
        for level, step, pattern, types in shipped_steps():
            key = (levelgen.motion_band(level), pattern, types)
            if key not in measures:
                raise AssertionError(f"level {level} step {step}: pattern {pattern} with types "
                                     f"{types} has no measure")
            share, window_ms = measures[key]
            cls.steps.append(difficulty.TabledStep(level, step, pattern, share, window_ms, window_ms))
        cls.levels = difficulty.levels_of(cls.steps)

    def test_every_step_from_level_3_on_can_be_lost(self):
        self.assertEqual(difficulty.free_steps(self.steps), [])
        self.assertTrue(all(s.share <= levelgen.MAX_SHARE for s in self.steps if s.level >= 3))

    def test_no_level_is_much_harder_than_its_neighbours(self):
        self.assertEqual(difficulty.spikes(self.levels), [])

    def test_the_timing_window_narrows_decade_by_decade(self):
        medians = [row["window_ms"] for row in difficulty.decades(self.levels)]
        self.assertEqual(medians, sorted(medians, reverse=True), medians)
        self.assertTrue(difficulty.narrowing(self.levels), medians)

    def test_the_chance_of_a_random_clear_falls_decade_by_decade(self):
        chances = [row["chance"] for row in difficulty.decades(self.levels)]
        self.assertEqual(chances, sorted(chances, reverse=True), chances)

    def test_the_first_two_levels_stay_easy(self):
        for level in self.levels[:2]:
            self.assertGreaterEqual(level.chance, 0.8, level.number)

    def test_each_breather_is_easier_than_the_level_before_it(self):
        by = {l.number: l for l in self.levels}
        for breather in difficulty.BREATHERS:
            self.assertGreater(by[breather].chance, by[breather - 1].chance, breather)


@unittest.skipUnless(VELTRAP, "needs the veltrap program")
class TheGameAgreesWithTheMeasures(unittest.TestCase):
    def test_a_step_of_an_early_a_middle_and_a_late_band_plays_as_measured(self):
        measures = levelgen.read_measures()
        # Per band, the step nearest to half its taps clearing: a grid too coarse or a game
        # that moves otherwise shows there first.
        chosen = {}
        for level, step, pattern, types in shipped_steps():
            band = levelgen.motion_band(level)
            if band not in REPLAY_BANDS:
                continue
            off = abs(measures[(band, pattern, types)][0] - 0.5)
            if band not in chosen or off < chosen[band][0]:
                chosen[band] = (off, (level, step, pattern, types))
        chosen = {band: picked for band, (_, picked) in chosen.items()}
        plan = [(level, step, pattern) for level, step, pattern, _ in chosen.values()]
        with tempfile.TemporaryDirectory() as tmp:
            game = difficulty.Game(VELTRAP, ASSETS, tmp)
            played = difficulty.measure(game, plan, REPLAY_GRID_MS, REPLAY_SPAN_S, jobs=2)
        for (level, step, pattern, types), result in zip(chosen.values(), played):
            share, _ = measures[(levelgen.motion_band(level), pattern, types)]
            with self.subTest(level=level, step=step):
                self.assertLessEqual(abs(result.share - share), REPLAY_TOLERANCE,
                                     f"played {result.share:.2f}, measured {share:.2f}")


if __name__ == "__main__":
    unittest.main()
