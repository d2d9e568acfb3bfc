"""The game's folders stand in layers: a folder includes only its own headers and those of the
folders below it. A call that had to go up would be the game's flow itself and be named here; any
other include that goes up fails, so the layers stay as the conventions table gives them."""

import pathlib
import re
import sys
import unittest

GAME = pathlib.Path(__file__).resolve().parents[2] / "game"

# Lowest first: core is the ground, boot (the composition root) the top.
LAYERS = ["core", "config", "player", "platform", "stage", "shooting", "camera", "ui", "debug",
          "boot"]

# (file, folder it reaches up to): why the call goes up. None does: a lower folder calls up
# through a hook that the composition root sets (ConnectGameLayers in game/boot), and the build
# gives each folder's library an include root without the folders above it. This test still reads
# the relative includes ("../ui/UIManager.h"), which slip past any include path.
UPWARD = {}

# Written from the source root ("game/ui/UIManager.h") or relative to the including file
# ("../ui/UIManager.h", "UIManager.h"): both are read, so neither way slips past.
INCLUDE = re.compile(r'#include "([^"]+)"')


def included_folders(path):
    """The game folders `path` includes from, however the include is written."""
    for written in INCLUDE.findall(path.read_text(encoding="utf-8")):
        if written.startswith("game/"):
            target = GAME.parent / written
        else:
            target = (path.parent / written).resolve()
        try:
            yield target.relative_to(GAME).parts[0]
        except ValueError:
            continue  # the engine's or a library's header


def upward_includes():
    rank = {folder: i for i, folder in enumerate(LAYERS)}
    found = set()
    for path in sorted(GAME.glob("*/*")):
        folder = path.parent.name
        if folder not in rank or path.suffix not in (".h", ".cpp"):
            continue
        for target in included_folders(path):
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

    def test_the_build_stacks_the_folders_in_this_order(self):
        cmake = (GAME / "CMakeLists.txt").read_text(encoding="utf-8")
        self.assertEqual(re.findall(r"^veltrap_game_folder\((\w+)", cmake, re.M), LAYERS)

    def test_core_includes_nothing_of_the_game_above_it(self):
        self.assertFalse([edge for edge in upward_includes() if edge[0].startswith("core/")])


class IncludeReading(unittest.TestCase):
    def test_a_relative_include_counts_as_its_folder(self):
        import tempfile
        global GAME
        kept = GAME
        with tempfile.TemporaryDirectory() as root:
            GAME = pathlib.Path(root) / "game"
            (GAME / "core").mkdir(parents=True)
            (GAME / "ui").mkdir()
            (GAME / "ui" / "UIManager.h").write_text("")
            (GAME / "core" / "Sneaky.cpp").write_text('#include "../ui/UIManager.h"\n')
            try:
                self.assertEqual(upward_includes(), {("core/Sneaky.cpp", "ui")})
            finally:
                GAME = kept


if __name__ == "__main__":
    sys.exit(unittest.main())
