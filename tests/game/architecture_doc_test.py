"""docs/architecture.md names its hops as `file:line` followed by `symbol`; every one must name a
file of the tree, a line inside it, and the symbol on that line, so the map moves with the code."""

import pathlib
import re
import sys
import unittest

ROOT = pathlib.Path(__file__).resolve().parents[2]
DOC = ROOT / "docs" / "architecture.md"
HOP = re.compile(r"`([\w/.]+):(\d+)` `([\w:~]+)`")


def wrong_hops(text, root):
    """Every hop of `text` that does not hold in the tree under `root`, with why."""
    wrong = []
    for path, line, symbol in HOP.findall(text):
        file = root / path
        if not file.is_file():
            wrong.append(f"{path}:{line} {symbol}: no such file")
            continue
        lines = file.read_text(encoding="utf-8").split("\n")
        number = int(line)
        if not 1 <= number <= len(lines):
            wrong.append(f"{path}:{line} {symbol}: the file has {len(lines)} lines")
        elif symbol not in lines[number - 1]:
            wrong.append(f"{path}:{line} {symbol}: the line reads {lines[number - 1].strip()!r}")
    return wrong


class ArchitectureDoc(unittest.TestCase):
    def test_every_hop_names_its_symbol_where_it_is(self):
        text = DOC.read_text(encoding="utf-8")
        self.assertGreater(len(HOP.findall(text)), 20)
        self.assertEqual(wrong_hops(text, ROOT), [])

    def test_a_hop_that_moved_is_caught(self):
        moved = "`game/boot/GameManager.cpp:1` `GameManager::ChunkDetach`"
        self.assertEqual(len(wrong_hops(moved, ROOT)), 1)


if __name__ == "__main__":
    sys.exit(unittest.main())
