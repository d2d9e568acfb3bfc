"""The whole game, headless, checked from outside the process through its trace."""
import json
import os
import subprocess
import sys
import tempfile
import unittest

VELTRAP = sys.argv.pop(1) if len(sys.argv) > 1 else "veltrap"

FRESH_RECORD = {"level": 1, "step": 1, "gunType": 1, "targetType": 1,
                "owned_gun_list": "1", "owned_target_list": "1", "goldstep": 1}


def run(*args, timeout=120):
    return subprocess.run([VELTRAP, *args], capture_output=True, text=True, timeout=timeout)


def read_trace(path):
    with open(path) as f:
        return [json.loads(line) for line in f if line.strip()]


def notices(lines, name):
    return [l for l in lines if l.get("notice") == name]


class FreshInstall(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.data = os.path.join(self.dir.name, "data")
        self.trace = os.path.join(self.dir.name, "trace.jsonl")

    def tearDown(self):
        self.dir.cleanup()

    def play(self, seconds="2", *extra):
        done = run("--headless", "--seconds", seconds, "--data-dir", self.data,
                   "--trace", self.trace, *extra)
        self.assertEqual(done.returncode, 0, done.stderr)
        return read_trace(self.trace)

    def test_a_fresh_install_loads_unlocks_once_and_keeps_the_starting_record(self):
        lines = self.play()
        self.assertEqual(len(notices(lines, "NOTICE_LOAD_CONFIG_ASYNC_COMPLETE")), 1)
        self.assertEqual(len(notices(lines, "NOTICE_UNLOCK_GUN")), 1)
        self.assertEqual(len(notices(lines, "NOTICE_UNLOCK_TARGET")), 1)
        record = lines[-1]["record"]
        for key, value in FRESH_RECORD.items():
            self.assertEqual(record.get(key), value, key)
        self.assertTrue(all("t" in l for l in lines))

        again = self.play()
        self.assertEqual(notices(again, "NOTICE_UNLOCK_GUN"), [])
        self.assertEqual(notices(again, "NOTICE_UNLOCK_TARGET"), [])
        self.assertEqual(again[-1]["record"], record)

    def test_a_script_posts_notices_at_their_times(self):
        script = os.path.join(self.dir.name, "script.txt")
        with open(script, "w") as f:
            f.write("# change nothing, just say so\n0.5 notice NOTICE_CHANGE_GUN 3\n"
                    "1 notice 46 1\n")
        lines = self.play("2", "--script", script)
        posted = notices(lines, "NOTICE_CHANGE_GUN")
        self.assertEqual(len(posted), 1)
        self.assertEqual(posted[0]["tag"], 3)
        self.assertGreaterEqual(posted[0]["t"], 500)
        self.assertLess(posted[0]["t"], 500 + 17)
        self.assertEqual(notices(lines, "NOTICE_SHOW_RIGHTBUTTONS")[0]["tag"], 1)


ASSETS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets")


class BrokenConfiguration(unittest.TestCase):
    def test_a_configuration_that_cannot_be_read_is_named_on_a_screen_over_the_game(self):
        with tempfile.TemporaryDirectory() as d:
            assets = os.path.join(d, "assets")
            os.mkdir(assets)
            for entry in os.listdir(ASSETS):
                if entry != "Config":
                    os.symlink(os.path.join(os.path.abspath(ASSETS), entry),
                               os.path.join(assets, entry))
            config = os.path.join(assets, "Config")
            os.mkdir(config)
            for name in os.listdir(os.path.join(ASSETS, "Config")):
                with open(os.path.join(ASSETS, "Config", name), "rb") as f:
                    text = f.read()
                with open(os.path.join(config, name), "wb") as f:
                    f.write(b"{ not json" if name == "gun.json" else text)
            script = os.path.join(d, "script.txt")
            with open(script, "w") as f:
                f.write("1.0 tap ConfigError/Shade\n"
                        "1.0 tap Canvas/MapRoot/MainUI/Offset/btn_setting\n")
            trace = os.path.join(d, "trace.jsonl")
            done = run("--headless", "--seconds", "1.5", "--assets", assets, "--data-dir",
                       os.path.join(d, "data"), "--script", script, "--trace", trace)
            # The run plays its time out with the notice up, then says why it failed.
            self.assertEqual(done.returncode, 3, done.stderr)
            self.assertIn("the game cannot start: configuration 'Config/gun'", done.stderr)
            taps = [l for l in read_trace(trace) if l.get("script") == "tap"]
            self.assertNotIn("error", taps[0], "the notice is up")
            self.assertIn("error", taps[1], "and nothing of the game beneath takes a tap")
            self.assertEqual(notices(read_trace(trace), "NOTICE_LOAD_CONFIG_ASYNC_COMPLETE"), [])


def assets_with(folder, changes):
    """An asset folder that is the shipped one but for `changes`: relative path -> new bytes, or
    None for a folder in the file's place. Every other entry is a link to the shipped one."""
    made = os.path.join(folder, "assets")
    for relative, replacement in changes.items():
        shipped, here = os.path.abspath(ASSETS), made
        parts = relative.split("/")
        for i, part in enumerate(parts):
            os.makedirs(here, exist_ok=True)
            for entry in os.listdir(shipped):
                if entry != part and not os.path.lexists(os.path.join(here, entry)):
                    os.symlink(os.path.join(shipped, entry), os.path.join(here, entry))
            shipped, here = os.path.join(shipped, part), os.path.join(here, part)
        if replacement is None:
            os.mkdir(here)
        else:
            with open(here, "wb") as f:
                f.write(replacement)
    return made


def level_file_with(change):
    with open(os.path.join(ASSETS, "Config", "level.json")) as f:
        document = json.load(f)
    change(document["data"])
    return json.dumps(document).encode()


def reward_file_with_coin(coin):
    with open(os.path.join(ASSETS, "Config", "reward.json")) as f:
        document = json.load(f)
    document["data"][0]["coin"] = coin
    return json.dumps(document).encode()


class UnplayableContent(unittest.TestCase):
    CASES = [
        ("a folder in place of the level file", {"Config/level.json": None},
         "configuration 'Config/level': 'Config/level.json' is a folder, not a file"),
        ("a level with no steps",
         {"Config/level.json": level_file_with(lambda levels: levels[2].update(data=[]))},
         "configuration 'Config/level': level 3 has no steps"),
        ("a HUD without its shoot button",
         {"Prefabs/UI/MainUI.object.json": b'{"name": "MainUI"}'},
         "template 'Prefabs/UI/MainUI': there is no button 'Offset/buttonShoot'"),
        ("a reward coin beyond an int", {"Config/reward.json": reward_file_with_coin(10**12)},
         "configuration 'Config/reward': element 0: \"coin\" is out of range: 1000000000000"),
    ]

    def test_each_is_named_and_a_headless_run_exits_with_status_3(self):
        for name, changes, says in self.CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as d:
                assets = assets_with(d, changes)
                trace = os.path.join(d, "trace.jsonl")
                done = run("--headless", "--seconds", "1", "--assets", assets, "--data-dir",
                           os.path.join(d, "data"), "--trace", trace)
                self.assertEqual(done.returncode, 3, done.stderr[-2000:])
                self.assertIn("veltrap: the game cannot start: " + says, done.stderr)
                self.assertEqual(notices(read_trace(trace), "NOTICE_LOAD_CONFIG_ASYNC_COMPLETE"), [])


class BadInput(unittest.TestCase):
    def test_bad_options_scripts_and_data_folders_say_what_is_wrong(self):
        with tempfile.TemporaryDirectory() as d:
            blocker = os.path.join(d, "file")
            open(blocker, "w").close()
            bad_script = os.path.join(d, "bad.txt")
            with open(bad_script, "w") as f:
                f.write("0.5 dance now\n")
            cases = [
                (["--headless", "--seconds", "1", "--bogus"], "--bogus"),
                (["--headless", "--seconds", "soon"], "--seconds"),
                (["--headless", "--seconds", "1", "--seed", "-3"], "--seed"),
                (["--headless", "--seconds", "1", "--quality", "medium"], "--quality"),
                (["--headless", "--seconds", "1", "--data-dir", blocker], blocker),
                (["--headless", "--seconds", "1", "--data-dir", d, "--script", bad_script],
                 "unknown verb 'dance'"),
                (["--headless", "--seconds", "1", "--data-dir", d, "--script",
                  os.path.join(d, "missing.txt")], "missing.txt"),
                (["--headless", "--seconds", "nan"], "--seconds"),
                (["--headless", "--seconds", "inf"], "--seconds"),
                (["--headless", "--seconds", "1", "--frame-ms", "nan"], "--frame-ms"),
                (["--headless", "--seconds", "1", "--data-dir", d, "--script", "/dev/zero"],
                 "'/dev/zero' is not a file"),
                (["--headless", "--seconds", "1", "--data-dir", d, "--script", d],
                 "is not a file"),
            ]
            for args, named in cases:
                done = run(*args)
                self.assertEqual(done.returncode, 2, args)
                self.assertIn(named, done.stderr, args)


if __name__ == "__main__":
    unittest.main()
