import contextlib
import io
import json
import re
import shutil
import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import levelgen  # noqa: E402

KNOWN_TYPES = {1, 2, 7}


def step(number, pattern, *types):
    return {"step": number, "obstacle_strategy": pattern,
            "obstacle_list": [{"obj_type": t, "index": i} for i, t in enumerate(types)]}


def levels(*steps_per_level):
    return {"data": [{"level": n, "data": list(steps)}
                     for n, steps in enumerate(steps_per_level, start=1)]}


def problems_of(doc):
    return levelgen.check_level_file("level.json", doc, KNOWN_TYPES)[0]


class LevelRules(unittest.TestCase):
    def setUp(self):
        # Two small levels that break no rule.
        self.doc = levels([step(1, 1, 2)], [step(1, 6, 2, 1), step(2, 12, 7)])
        self.assertEqual(problems_of(self.doc), [])

    def only_problem(self):
        found = problems_of(self.doc)
        self.assertEqual(len(found), 1, found)
        return found[0]

    def test_obstacle_list_shorter_than_the_pattern_reads(self):
        del self.doc["data"][1]["data"][0]["obstacle_list"][1]
        problem = self.only_problem()
        self.assertEqual((problem.file, problem.where), ("level.json", "level 2, step 1"))
        self.assertIn("pattern 6 reads 2", problem.reason)

    def test_unknown_obstacle_type(self):
        self.doc["data"][1]["data"][1]["obstacle_list"][0]["obj_type"] = 42
        problem = self.only_problem()
        self.assertEqual(problem.where, "level 2, step 2")
        self.assertIn("obj_type 42", problem.reason)

    def test_duplicate_level(self):
        self.doc["data"][1]["level"] = 1
        problem = self.only_problem()
        self.assertEqual((problem.where, problem.reason), ("level 1", "appears twice"))


class ShippedFiles(unittest.TestCase):
    def test_shipped_files_pass_every_check(self):
        self.assertEqual(levelgen.check(levelgen.DEFAULT_CONFIG_DIR), [])

    def test_check_fails_and_names_the_broken_step(self):
        with tempfile.TemporaryDirectory() as tmp:
            for name in levelgen.FILES:
                shutil.copy(levelgen.DEFAULT_CONFIG_DIR / name, tmp)
            path = Path(tmp) / "level.json"
            doc = json.loads(path.read_text())
            doc["data"][29]["data"][2]["obstacle_list"] = []
            path.write_text(json.dumps(doc, indent=2))

            err = io.StringIO()
            with contextlib.redirect_stderr(err), contextlib.redirect_stdout(io.StringIO()):
                code = levelgen.main(["--check", "--config-dir", tmp])
        self.assertEqual(code, 1)
        self.assertIn("level.json: differs from the generated content", err.getvalue())
        self.assertIn("level.json: level 30, step 3: pattern", err.getvalue())

    def test_the_bonus_levels_draw_from_a_chance_of_their_own(self):
        measures = levelgen.read_measures()
        harder = {key: (max(levelgen.MIN_SHARE, share - 0.1), window)
                  for key, (share, window) in measures.items()}
        usual, other = levelgen.generate(measures), levelgen.generate(harder)
        self.assertNotEqual(usual["level.json"], other["level.json"])
        self.assertEqual(usual["goldlevel.json"], other["goldlevel.json"])

    def test_the_levels_keep_their_step_counts_and_the_first_two_their_steps(self):
        doc = levelgen.generate()["level.json"]
        self.assertEqual(tuple(len(l["data"]) for l in doc["data"]), levelgen.STEP_COUNTS)
        for level, (pattern, types) in levelgen.FIRST_LEVELS.items():
            only = doc["data"][level - 1]["data"]
            self.assertEqual([(s["obstacle_strategy"], tuple(e["obj_type"] for e in s["obstacle_list"]))
                              for s in only], [(pattern, types)])

    def test_no_level_uses_a_pattern_that_cannot_be_lost(self):
        doc = levelgen.generate()["level.json"]
        used = {s["obstacle_strategy"] for l in doc["data"] for s in l["data"]}
        self.assertFalse(used & set(levelgen.NEVER_LOST))

    def test_readme_table_matches_the_obstacle_types(self):
        readme = (Path(__file__).resolve().parent / "README.md").read_text()
        rows = dict((int(t), name) for t, name in re.findall(r"^\| (\d+) \| `(\w+)` \|", readme, re.M))
        self.assertEqual(rows, levelgen.OBSTACLE_TYPES)


if __name__ == "__main__":
    unittest.main()
