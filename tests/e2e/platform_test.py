"""The adverts bridge, the analytics events and the remote switch in the whole game, headless."""
import http.server
import json
import os
import subprocess
import sys
import tempfile
import threading
import unittest

VELTRAP = sys.argv.pop(1) if len(sys.argv) > 1 else "veltrap"


class SwitchServer(http.server.BaseHTTPRequestHandler):
    """Answers /switch with "0" and anything else with 404."""

    def do_GET(self):
        if self.path == "/switch":
            body = b"0"
            self.send_response(200)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
        else:
            self.send_error(404)

    def log_message(self, *args):
        pass


class Platform(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), SwitchServer)
        cls.thread = threading.Thread(target=cls.server.serve_forever, daemon=True)
        cls.thread.start()
        cls.base = f"http://127.0.0.1:{cls.server.server_address[1]}"

    @classmethod
    def tearDownClass(cls):
        cls.server.shutdown()
        cls.server.server_close()

    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.data = os.path.join(self.dir.name, "data")
        self.trace = os.path.join(self.dir.name, "trace.jsonl")

    def tearDown(self):
        self.dir.cleanup()

    def play(self, seconds, script, *extra):
        path = os.path.join(self.dir.name, "script.txt")
        with open(path, "w") as f:
            f.write(script)
        done = subprocess.run([VELTRAP, "--headless", "--seconds", str(seconds), "--data-dir",
                               self.data, "--trace", self.trace, "--script", path, *extra],
                              capture_output=True, text=True, timeout=120)
        self.assertEqual(done.returncode, 0, done.stderr)
        with open(self.trace) as f:
            self.lines = [json.loads(l) for l in f if l.strip()]
        return done.stderr

    def shots(self):
        return [l for l in self.lines if "shot" in l]

    def test_a_fetched_zero_stops_the_gun(self):
        self.play(7, "4.0 settle\n6.0 shoot 0\n", "--remote-switch", self.base + "/switch")
        self.assertEqual(self.shots(), [])

    def test_a_failed_fetch_leaves_shooting_allowed_and_says_why(self):
        log = self.play(7, "4.0 settle\n6.0 shoot 0\n", "--remote-switch", self.base + "/missing")
        self.assertEqual(len(self.shots()), 1)
        self.assertIn("HTTP status 404", log)

    def test_the_stand_in_writes_the_start_events_to_the_data_folder(self):
        self.play(1, "", "--android", "stand-in")
        with open(os.path.join(self.data, "analytics.jsonl")) as f:
            events = [json.loads(l) for l in f if l.strip()]
        names = [e["event"] for e in events]
        self.assertEqual(names[-3:], ["af_open", "af_Login", "af_RoleLogin"])
        self.assertIn("ge_New_Login", names)
        self.assertEqual(events[-1]["params"], '{"EventName_af_RoleLogin":"af_RoleLogin"}')

    def test_the_stand_in_plays_a_rewarded_video_to_its_reward(self):
        self.play(6, "1.0 sdk ShowRewardedVideo 2\n", "--android", "stand-in")
        notices = [l["notice"] for l in self.lines if "notice" in l]
        paid = notices.index("NOTICE_SHOP_VIDEO_COMPLETE")
        self.assertEqual(notices[paid + 1], "NOTICE_VIDEO_TO_RELOAD")

    def test_an_answer_from_the_android_side_becomes_its_notice(self):
        self.play(1, '0.5 android OnRewardedVideoEvent {"eventName":"onRewardedVideoAdClosed"}\n'
                     "0.6 android OnInterstitialEvent not an event text\n")
        notices = [l["notice"] for l in self.lines if "notice" in l]
        self.assertIn("NOTICE_VIDEO_TO_RELOAD", notices)
        self.assertNotIn("NOTICE_SHOW_INTERSTITAL_CLOSE", notices)


if __name__ == "__main__":
    unittest.main()
