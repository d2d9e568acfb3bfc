"""The game's folders stand in layers: a folder includes only its own headers and those of the
folders below it. The few calls that go up are the game's flow itself and are named here; any
other include that goes up fails, so the layers stay as the conventions table gives them."""

import pathlib
import re
import sys
import unittest

GAME = pathlib.Path(__file__).resolve().parents[2] / "game"

# Lowest first: core is the ground, boot (the composition root) the top.
LAYERS = ["core", "config", "player", "platform", "stage", "shooting", "camera", "ui", "debug",
          "boot"]

# (file, folder it reaches up to): why the call goes up.
UPWARD = {
    ("player/PlayerInfoManager.cpp", "platform"): "a new day's first start sends its login event",
    ("player/PlayerInfoManager.cpp", "shooting"): "a score or coin paid shows its \"+N\" prompt",
    ("stage/StrategyManager.cpp", "ui"): "the stage flow opens the fail and success screens",
    ("stage/StrategyManagerGold.cpp", "ui"): "the bonus flow opens the bonus-complete screen",
    ("stage/StrategyManagerTargets.cpp", "shooting"): "the stage flow puts up the gun",
    ("shooting/BulletMove.cpp", "debug"): "a resolved shot writes its headless trace line",
    ("shooting/Gun.cpp", "debug"): "a fired shot writes its headless trace line",
    ("ui/SaveNotice.cpp", "debug"): "telling the player progress can't be saved writes a trace line",
}

INCLUDE = re.compile(r'#include "game/([a-z_]+)/')


def upward_includes():
    rank = {folder: i for i, folder in enumerate(LAYERS)}
    found = set()
    for path in sorted(GAME.glob("*/*")):
        folder = path.parent.name
        if folder not in rank or path.suffix not in (".h", ".cpp"):
            continue
        for target in INCLUDE.findall(path.read_text(encoding="utf-8")):
            if rank.get(target, -1) > rank[folder]:
                found.add((f"{folder}/{path.name}", target))
    return found


class FolderLayers(unittest.TestCase):
    def test_every_game_folder_has_a_layer(self):
        folders = {p.name for p in GAME.iterdir() if p.is_dir()}
        self.assertEqual(folders, set(LAYERS))

    def test_no_folder_includes_one_above_it_but_the_named_calls(self):
        self.assertEqual(sorted(upward_includes() - UPWARD.keys()), [])

    def test_every_named_upward_call_is_still_there(self):
        self.assertEqual(sorted(UPWARD.keys() - upward_includes()), [])

    def test_core_includes_nothing_of_the_game_above_it(self):
        self.assertFalse([edge for edge in upward_includes() if edge[0].startswith("core/")])


if __name__ == "__main__":
    sys.exit(unittest.main())
