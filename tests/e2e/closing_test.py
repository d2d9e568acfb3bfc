"""How the game ends, seen from outside: SIGTERM, SIGINT and SIGHUP close it in order, as the
window's close button does, with its closing save; and a close that cannot save what waited, as
another program keeps the record locked, says so and exits with status 4."""
import json
import os
import signal
import sqlite3
import subprocess
import sys
import tempfile
import threading
import time
import unittest

VELTRAP = sys.argv.pop(1) if len(sys.argv) > 1 else "veltrap"


def stored(data):
    db = sqlite3.connect(f"file:{os.path.join(data, 'record.db')}?mode=ro", uri=True)
    try:
        return dict(db.execute("SELECT key, COALESCE(int_value, text_value) FROM entries"))
    finally:
        db.close()


class Game:
    """The game, headless and autoplaying on `data`, with its log read as it comes."""

    def __init__(self, data, trace, seconds):
        self.process = subprocess.Popen(
            [VELTRAP, "--headless", "--autoplay", "--seconds", str(seconds), "--data-dir", data,
             "--trace", trace], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        self.lines = []
        self.changed = threading.Condition()
        self.reader = threading.Thread(target=self._read)
        self.reader.start()

    def _read(self):
        for line in self.process.stderr:
            with self.changed:
                self.lines.append(line)
                self.changed.notify_all()

    def wait_for(self, part, timeout=120):
        with self.changed:
            found = self.changed.wait_for(lambda: any(part in line for line in self.lines),
                                          timeout)
        if not found:
            self.process.kill()
            raise AssertionError(f"the game never logged '{part}'")

    def end(self, timeout=120):
        status = self.process.wait(timeout)
        self.reader.join()
        return status

    def log(self):
        return "".join(self.lines)


class Locked:
    """Another program holding the record's write lock, as a tool writing it would."""

    def __init__(self, data):
        self.db = sqlite3.connect(os.path.join(data, "record.db"), isolation_level=None,
                                  check_same_thread=False)
        self.db.execute("BEGIN IMMEDIATE")

    def let_go(self):
        self.db.execute("ROLLBACK")
        self.db.close()


def fresh_record(folder):
    data = os.path.join(folder, "data")
    subprocess.run([VELTRAP, "--headless", "--seconds", "0.05", "--data-dir", data], check=True,
                   capture_output=True)
    return data


def traced_record(trace):
    with open(trace) as f:
        lines = [json.loads(line) for line in f]
    return lines[-1].get("record")


class ClosingTest(unittest.TestCase):
    def test_each_signal_closes_the_game_in_order_saving_what_waited_in_memory(self):
        for sent in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            with self.subTest(signal=sent.name), tempfile.TemporaryDirectory() as folder:
                data = fresh_record(folder)
                before = stored(data)
                trace = os.path.join(folder, "trace.jsonl")
                locked = Locked(data)
                game = Game(data, trace, seconds=3600)
                # A change could not be saved: it waits in memory.
                game.wait_for("cannot save")
                game.process.send_signal(sent)
                game.wait_for("asks the game to close")
                # The closing save waits for the file; the other program lets go meanwhile.
                time.sleep(0.5)
                locked.let_go()
                self.assertEqual(game.end(), 0, game.log()[-2000:])
                record = traced_record(trace)
                self.assertIsNotNone(record, "the trace ends with the record")
                self.assertNotEqual(record, before)
                self.assertEqual(stored(data), record, "what waited is saved")

    def test_a_close_that_still_cannot_save_says_what_is_lost_and_exits_with_4(self):
        with tempfile.TemporaryDirectory() as folder:
            data = fresh_record(folder)
            before = stored(data)
            locked = Locked(data)
            game = Game(data, os.path.join(folder, "trace.jsonl"), seconds=20)
            try:
                status = game.end()
            finally:
                locked.let_go()
            log = game.log()
            self.assertEqual(status, 4, log[-2000:])
            self.assertIn("could not be saved before the game closed", log)
            self.assertIn("they are lost", log)
            closing = log[log.index("could not be saved before the game closed"):]
            self.assertNotIn("kept in memory", closing.split("\n", 1)[0])
            self.assertIn("the last changes to the record could not be saved", log)
            self.assertEqual(stored(data), before)


if __name__ == "__main__":
    unittest.main()
