#!/usr/bin/env python3
"""Cuts the game's font down to the characters the game can show, for the browser build.

A phone's browser has no system fonts, so the web build ships its own; the whole DejaVu Sans Bold
is 0.7 MiB of mostly scripts the game never writes. Kept: printable ASCII (numbers, names, any
English text), and every other character in the content (assets/) and in the game's own texts
(the sources under game/, engine/ and app/). The outlines, metrics, kerning and hinting of what is
kept stay as they are, so text looks as it does on the desktop.

    subset_font.py FONT.ttf OUT.ttf FOLDER...
"""
import pathlib
import sys

from fontTools import subset

TEXT_SUFFIXES = {".json", ".txt", ".cpp", ".h"}


def characters(folders):
    """Every character of the text files under `folders`, with printable ASCII."""
    found = {chr(c) for c in range(0x20, 0x7F)}
    for folder in folders:
        for path in sorted(pathlib.Path(folder).rglob("*")):
            if path.suffix in TEXT_SUFFIXES and path.is_file():
                found.update(path.read_text(encoding="utf-8", errors="ignore"))
    return {c for c in found if c.isprintable()}


def main(argv):
    if len(argv) < 4:
        print(__doc__.strip().splitlines()[-1].strip(), file=sys.stderr)
        return 2
    font_in, font_out, folders = argv[1], argv[2], argv[3:]
    options = subset.Options()
    options.layout_features = ["*"]
    options.name_IDs = ["*"]
    options.notdef_outline = True
    font = subset.load_font(font_in, options)
    subsetter = subset.Subsetter(options)
    subsetter.populate(text="".join(sorted(characters(folders))))
    subsetter.subset(font)
    subset.save_font(font, font_out, options)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
