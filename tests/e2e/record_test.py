"""Keeping the player's record, seen from outside the game: one game plays on one data folder, and
a record that cannot be written is played from, with the player told that progress is not kept."""
import json
import os
import sqlite3
import subprocess
import sys
import tempfile
import unittest

VELTRAP = sys.argv.pop(1) if len(sys.argv) > 1 else "veltrap"
NOBODY = 65534


def game(data, *extra, seconds="3", **options):
    return subprocess.run([VELTRAP, "--headless", "--seconds", seconds, "--data-dir", data,
                           *extra], capture_output=True, text=True, timeout=120, **options)


def saved_record(data, values):
    assert game(data, seconds="0.05").returncode == 0
    db = sqlite3.connect(os.path.join(data, "record.db"))
    db.executemany("REPLACE INTO entries (key, kind, int_value) VALUES (?, 'int', ?)",
                   values.items())
    db.commit()
    db.close()


class OneGameOnOneFolder(unittest.TestCase):
    def test_a_second_game_on_the_folder_says_the_record_is_in_use_and_exits_with_2(self):
        with tempfile.TemporaryDirectory() as folder:
            data = os.path.join(folder, "data")
            saved_record(data, {"gold": 40})
            first = subprocess.Popen([VELTRAP, "--headless", "--seconds", "86400", "--data-dir",
                                      data], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                     text=True)
            try:
                # The first game holds the record once it says it opened it.
                for line in first.stderr:
                    if "opened the store" in line:
                        break
                second = game(data)
            finally:
                first.kill()
                first.communicate()
            self.assertEqual(second.returncode, 2, second.stderr)
            self.assertIn("is in use: another veltrap is playing on this data folder",
                          second.stderr)
            after = game(data, "--trace", os.path.join(folder, "trace.jsonl"), seconds="0.1")
            self.assertEqual(after.returncode, 0, after.stderr)
            with open(os.path.join(folder, "trace.jsonl")) as f:
                record = [json.loads(l) for l in f if l.strip()][-1]["record"]
            self.assertEqual(record["gold"], 40, "the record the second game found is kept")


class ARecordThatCannotBeWritten(unittest.TestCase):
    def test_is_played_from_with_a_warning_once_and_left_as_it_was(self):
        with tempfile.TemporaryDirectory() as folder:
            os.chmod(folder, 0o755)
            data = os.path.join(folder, "data")
            saved_record(data, {"gold": 50, "level": 3})
            record = os.path.join(data, "record.db")
            with open(record, "rb") as f:
                before = f.read()
            traces = os.path.join(folder, "traces")
            os.mkdir(traces)
            os.chmod(traces, 0o777)
            trace = os.path.join(traces, "trace.jsonl")
            # Root writes whatever the permissions say, so the game is run as somebody else.
            as_somebody = {"user": NOBODY} if os.geteuid() == 0 else {}
            os.chmod(record, 0o444)
            os.chmod(data, 0o555)
            try:
                done = game(data, "--trace", trace, "--autoplay", seconds="8", **as_somebody)
            finally:
                os.chmod(data, 0o755)
            self.assertEqual(done.returncode, 0, done.stderr[-2000:])
            self.assertIn("cannot be written", done.stderr)
            with open(trace) as f:
                lines = [json.loads(l) for l in f if l.strip()]
            self.assertEqual([l["saveNotice"] for l in lines if "saveNotice" in l],
                             ["Progress can't be saved right now"])
            self.assertGreater(len([l for l in lines if "shot" in l]), 0, "the game is played")
            self.assertEqual(lines[-1]["record"]["gold"], 50, "the record was read")
            self.assertGreaterEqual(lines[-1]["record"]["level"], 3, "and played on from")
            with open(record, "rb") as f:
                self.assertTrue(f.read() == before, "the record is left as it was")
            self.assertEqual([n for n in os.listdir(data) if "corrupt" in n], [])


if __name__ == "__main__":
    unittest.main()
