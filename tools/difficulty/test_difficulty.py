import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import difficulty  # noqa: E402

T, O = difficulty.TARGET_TAG, "Obstacle"


def step(level, outcomes, grid_ms=50):
    return difficulty.Step(level, 1, 1, grid_ms, outcomes)


class ReadingTheTaps(unittest.TestCase):
    def test_windows_are_runs_of_clearing_taps_and_the_cut_ones_count_only_alone(self):
        cases = [
            # outcomes, share, longest, narrowest
            ([T, T, O, T, O, T, T, T, O], 6 / 9, 150, 50),
            ([O, T, T, O, O, T, T, T, O], 5 / 9, 150, 100),
            ([T, T, O, O], 0.5, 100, 100),      # only a cut window: it is the narrowest
            ([O, O, O], 0.0, 0, 0),
            ([T, T, T], 1.0, 150, 150),
        ]
        for outcomes, share, longest, narrowest in cases:
            with self.subTest(outcomes=outcomes):
                s = step(5, outcomes)
                self.assertAlmostEqual(s.share, share)
                self.assertEqual(s.longest_ms, longest)
                self.assertEqual(s.narrowest_ms, narrowest)

    def test_a_step_every_tap_clears_is_free_only_from_level_3_on(self):
        steps = [step(2, [T, T]), step(3, [T, T]), step(4, [T, O])]
        self.assertEqual(difficulty.free_steps(steps), [(3, 1)])

    def test_a_spike_is_a_level_cleared_less_than_60_percent_as_often_as_its_harder_neighbour(self):
        def level(number, share):
            return difficulty.Level(number, [step(number, [T] * round(share * 20) + [O] * round((1 - share) * 20))])
        levels = [level(41, 0.45), level(42, 0.05), level(43, 0.15), level(44, 0.4), level(45, 0.35)]
        self.assertEqual(difficulty.spikes(levels), [42])
        levels[1] = level(42, 0.1)  # two thirds of 0.15
        self.assertEqual(difficulty.spikes(levels), [])
        levels[1] = level(42, 0.15)
        levels[0] = level(41, 0.05)  # the first level has one neighbour to be held to
        self.assertEqual(difficulty.spikes(levels), [41])
        levels[0] = level(41, 0.1)
        self.assertEqual(difficulty.spikes(levels), [])


if __name__ == "__main__":
    unittest.main()
