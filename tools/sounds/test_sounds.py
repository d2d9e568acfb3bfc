import contextlib
import io
import math
import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import sounds  # noqa: E402

EFFECTS = {name: sounds.synthesise(name) for name in sounds.EFFECTS}


def zero_crossings_per_second(pcm):
    crossings = sum(1 for a, b in zip(pcm, pcm[1:]) if (a < 0) != (b < 0))
    return crossings * sounds.RATE / len(pcm)


class EveryEffect(unittest.TestCase):
    def test_is_short_and_peaks_at_minus_three_dbfs(self):
        for name, pcm in EFFECTS.items():
            with self.subTest(name):
                self.assertLess(len(pcm) / sounds.RATE, sounds.MAX_SECONDS)
                peak = 20 * math.log10(max(abs(v) for v in pcm) / sounds.FULL_SCALE)
                self.assertAlmostEqual(peak, -3.0, delta=0.05)

    def test_starts_and_ends_on_silence_without_a_click(self):
        edge = sounds.samples(0.0005)
        for name, pcm in EFFECTS.items():
            with self.subTest(name):
                self.assertEqual(pcm[0], 0)
                self.assertEqual(pcm[-1], 0)
                # The first and last half millisecond ramp: no sample there near full scale.
                loudest_edge = max(abs(v) for v in pcm[:edge] + pcm[-edge:])
                self.assertLess(loudest_edge, 0.25 * sounds.FULL_SCALE)

    def test_comes_out_the_same_every_time(self):
        for name in ("bu1", "hit", "changebox"):
            with self.subTest(name):
                self.assertEqual(sounds.synthesise(name), EFFECTS[name])


class TheGunShots(unittest.TestCase):
    def test_rise_in_pitch_from_cannon_to_gauss_to_laser(self):
        cannon, gauss, laser = (zero_crossings_per_second(EFFECTS[name])
                                for name in ("bu1", "bu2", "bu3"))
        self.assertLess(cannon, gauss)
        self.assertLess(gauss, laser)


class TheMix(unittest.TestCase):
    def test_sums_two_voices_where_they_overlap(self):
        self.assertEqual(sounds.mix_peak([100, -200, 300], [50, 50], 1), 350)
        self.assertEqual(sounds.mix_peak([100, -200, 300], [-50, 250], 1), 550)
        self.assertEqual(sounds.mix_peak([100], [0, 0, -400], 3), 400)

    def test_the_busiest_moment_of_the_shipped_set_stays_below_full_scale(self):
        peak, shot, second, at = sounds.busiest_mix(EFFECTS)
        self.assertLess(peak, 0.0, f"{shot} with {second} {at:.3f} s later")
        self.assertIn(shot, sounds.SHOT_SOUNDS)

    def test_the_check_reports_every_peak_and_names_a_mix_that_clips(self):
        with tempfile.TemporaryDirectory() as folder:
            out = Path(folder)
            with contextlib.redirect_stdout(io.StringIO()):
                sounds.main(["--out", str(out)])
            report, problems = sounds.levels(out)
            self.assertEqual(len(report), len(sounds.EFFECTS) + 1)
            self.assertIn("bu1.wav: peak -3.00 dBFS", report)
            self.assertEqual(problems, [])
            loud = [v * 2 for v in EFFECTS["hit"]]
            sounds.write_wav(out / "hit.wav", [max(-32768, min(32767, v)) for v in loud])
            _, problems = sounds.levels(out)
            self.assertEqual(len(problems), 1)
            self.assertIn("clips", problems[0])


class TheTool(unittest.TestCase):
    def test_writes_files_that_its_check_accepts_and_names_what_is_wrong(self):
        with tempfile.TemporaryDirectory() as folder:
            out = Path(folder)
            with contextlib.redirect_stdout(io.StringIO()):
                self.assertEqual(sounds.main(["--out", str(out)]), 0)
            self.assertEqual(sounds.check(out), [])
            with sounds.wave.open(str(out / "coin.wav"), "rb") as f:
                self.assertEqual((f.getnchannels(), f.getsampwidth(), f.getframerate()),
                                 (1, 2, 44100))
            sounds.write_wav(out / "coin.wav", [0] * 100)
            (out / "hit.wav").unlink()
            problems = sounds.check(out)
            self.assertEqual(len(problems), 2)
            self.assertTrue(any("coin.wav" in p and "differs" in p for p in problems))
            self.assertTrue(any("hit.wav" in p and "missing" in p for p in problems))


if __name__ == "__main__":
    unittest.main()
