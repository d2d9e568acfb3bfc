"""The build's include roots (cmake/include_roots.cmake) fence each game folder off from the folders
above it: a small project of two folders built the same way compiles its downward include and
fails on its upward one.
Usage: include_fence_test.py CMAKE CXX_COMPILER"""

import pathlib
import subprocess
import sys
import tempfile
import unittest

SOURCE = pathlib.Path(__file__).resolve().parents[2]
FIXTURE = SOURCE / "tests" / "game" / "fixtures" / "include_fence"
CMAKE, COMPILER = sys.argv[1:3] if len(sys.argv) >= 3 else ("cmake", "c++")


class IncludeFence(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.build = tempfile.TemporaryDirectory()
        subprocess.run([CMAKE, "-S", FIXTURE, "-B", cls.build.name, "-G", "Ninja",
                        f"-DCMAKE_CXX_COMPILER={COMPILER}", f"-DVELTRAP_SOURCE={SOURCE}"],
                       check=True, capture_output=True)

    @classmethod
    def tearDownClass(cls):
        cls.build.cleanup()

    def built(self, target):
        return subprocess.run([CMAKE, "--build", self.build.name, "--target", target],
                              capture_output=True, text=True)

    def test_a_folder_includes_the_one_below_it(self):
        self.assertEqual(self.built("reaches_down").returncode, 0)

    def test_a_folder_cannot_include_the_one_above_it(self):
        result = self.built("reaches_up")
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("high/high.h", result.stdout)

    def test_the_root_links_to_its_folders_and_nothing_else(self):
        root = pathlib.Path(self.build.name) / "include_roots" / "low"
        self.assertEqual(sorted(p.name for p in root.iterdir()), ["low"])
        self.assertTrue((root / "low").is_symlink())


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
