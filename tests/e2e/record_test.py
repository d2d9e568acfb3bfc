"""Keeping the player's record, seen from outside the game: one game plays on one data folder, and
a record that cannot be written is played from, with the player told that progress is not kept."""
import json
import os
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import unittest

VELTRAP = sys.argv.pop(1) if len(sys.argv) > 1 else "veltrap"
NOBODY = 65534


ASSETS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets")


def game(data, *extra, seconds="3", program=None, **options):
    return subprocess.run([program or VELTRAP, "--headless", "--seconds", seconds, "--data-dir",
                           data, *extra], capture_output=True, text=True, timeout=120, **options)


def others_reach(path):
    """Whether a user who owns nothing on the way (only "others" permissions) can reach `path`:
    every folder above it searchable, and the file itself readable."""
    path = os.path.realpath(path)
    folder = os.path.dirname(path)
    while True:
        if not os.stat(folder).st_mode & 0o001:
            return False
        if folder == os.path.dirname(folder):
            break
        folder = os.path.dirname(folder)
    return bool(os.stat(path).st_mode & 0o004)


def program_for_somebody(folder):
    """The game and its assets as another user can run them, and the options that point the game
    at them. A checkout in a folder only its owner may enter (root's home, say) is out of that
    user's reach: then the program and the assets are copied into `folder`."""
    program = shutil.which(VELTRAP) or VELTRAP
    if others_reach(program) and others_reach(os.path.join(ASSETS, "Config", "level.json")):
        return program, []
    copy = os.path.join(folder, "program")
    os.mkdir(copy)
    os.chmod(copy, 0o755)
    shutil.copy(program, os.path.join(copy, "veltrap"))
    shutil.copytree(ASSETS, os.path.join(copy, "assets"))
    return os.path.join(copy, "veltrap"), ["--assets", os.path.join(copy, "assets")]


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
            as_somebody, program, reach = {}, None, []
            if os.geteuid() == 0:
                as_somebody = {"user": NOBODY}
                program, reach = program_for_somebody(folder)
            os.chmod(record, 0o444)
            os.chmod(data, 0o555)
            try:
                done = game(data, "--trace", trace, "--autoplay", *reach, seconds="8",
                            program=program, **as_somebody)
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
