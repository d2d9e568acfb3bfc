"""One seed plays one game on two builds (the desktop's and the phone's CPU): the whole game
autoplayed headless on each, its traces compared line by line, its final records equal.

    python3 same_game_test.py PROGRAM OTHER_PROGRAM

A program may be a command of several words (an emulator and the program it runs)."""
import json
import os
import shlex
import subprocess
import sys
import tempfile
import unittest

OTHER = shlex.split(sys.argv.pop(2)) if len(sys.argv) > 2 else []
FIRST = shlex.split(sys.argv.pop(1)) if len(sys.argv) > 1 else []
SEED, SECONDS = 7, 300
# A shot's blast points are placed along the ray by a fraction that the physics library works out;
# Debian's arm64 build of it fuses multiply-adds, so a blast point may lie one float step (a few
# micrometres) away. Everything the game works out itself is the same to the last bit.
METRES = 1e-4


def autoplay(program, folder):
    trace = os.path.join(folder, "trace.jsonl")
    done = subprocess.run([*program, "--headless", "--autoplay", "--seconds", str(SECONDS), "--seed",
                           str(SEED), "--data-dir", os.path.join(folder, "data"), "--trace", trace],
                          capture_output=True, text=True, timeout=600)
    assert done.returncode == 0, done.stderr[-2000:]
    with open(trace) as f:
        return [json.loads(line) for line in f if line.strip()]


def differences(first, other, where="", near=False):
    """Where two trace values differ: exactly, but blast points within METRES."""
    if isinstance(first, dict) and isinstance(other, dict):
        if first.keys() != other.keys():
            return [f"{where}: keys {sorted(first)} against {sorted(other)}"]
        return [d for key in first
                for d in differences(first[key], other[key], f"{where}.{key}", near or key == "blasts")]
    if isinstance(first, list) and isinstance(other, list):
        if len(first) != len(other):
            return [f"{where}: {len(first)} items against {len(other)}"]
        return [d for i, (a, b) in enumerate(zip(first, other))
                for d in differences(a, b, f"{where}[{i}]", near)]
    if near and isinstance(first, float) and isinstance(other, float):
        return [] if abs(first - other) <= METRES else [f"{where}: {first} against {other}"]
    return [] if first == other else [f"{where}: {first!r} against {other!r}"]


@unittest.skipUnless(FIRST and OTHER, "needs two programs")
class OneSeedOneGame(unittest.TestCase):
    def test_both_builds_play_the_same_game_to_the_same_record(self):
        with tempfile.TemporaryDirectory() as a, tempfile.TemporaryDirectory() as b:
            first, other = autoplay(FIRST, a), autoplay(OTHER, b)
        record, other_record = first[-1]["record"], other[-1]["record"]
        # The play date is the day's, not the seed's: two runs either side of midnight differ there.
        record.pop("date"), other_record.pop("date")
        self.assertEqual(record, other_record)
        self.assertGreater(record["level"], 20, "the autoplayer got nowhere")
        self.assertEqual(len(first), len(other), "the traces are of different lengths")
        found = [f"line {n + 1}{d}" for n, (x, y) in enumerate(zip(first, other))
                 for d in differences(x, y)]
        self.assertEqual(found, [], "\n".join(found[:20]))
        exact = sum(x == y for x, y in zip(first, other))
        print(f"same game: {len(first)} trace lines, {exact} identical, the rest blast points within {METRES} m;"
              f" record {json.dumps(record, sort_keys=True)}", file=sys.stderr)


if __name__ == "__main__":
    unittest.main()
