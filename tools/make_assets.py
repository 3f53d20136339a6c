#!/usr/bin/env python3
"""Writes the benchmark's asset files into assets/: SPRITE01.png, SPRITE02.png, FONT_EN.gif
and ICON_MAIN.ico. With --check, regenerates them in memory and reports any committed file
that differs, without writing anything (exit status 1 then).

Usage: python3 tools/make_assets.py [--check] [--out DIR]
"""

import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import imagefiles  # noqa: E402
import make_font  # noqa: E402
import make_sprites  # noqa: E402


def build():
    """Returns {file name: bytes} for every generated asset."""
    sheet, _ = make_font.build_sheet()
    return {
        "SPRITE01.png": imagefiles.png_bytes(make_sprites.ball()),
        "SPRITE02.png": imagefiles.png_bytes(make_sprites.star()),
        "FONT_EN.gif": imagefiles.gif_bytes(sheet, make_font.PALETTE),
        "ICON_MAIN.ico": imagefiles.ico_bytes([make_sprites.icon(32), make_sprites.icon(16)]),
    }


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--check", action="store_true",
                        help="compare with the files in the output folder instead of writing")
    parser.add_argument("--out", default=os.path.join(root, "assets"), help="output folder")
    args = parser.parse_args()

    files = build()
    stale = []
    for name, data in sorted(files.items()):
        path = os.path.join(args.out, name)
        if args.check:
            try:
                with open(path, "rb") as f:
                    same = f.read() == data
            except OSError:
                same = False
            if not same:
                stale.append(name)
            continue
        os.makedirs(args.out, exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
        print("wrote %s (%d bytes)" % (path, len(data)))
    if stale:
        print("out of date: " + ", ".join(stale), file=sys.stderr)
        return 1
    if args.check:
        print("assets are up to date")
    return 0


if __name__ == "__main__":
    sys.exit(main())
