#!/usr/bin/env python3
"""Fails when a library file includes a header from a higher layer (or a sibling layer).

The layers, top to bottom, are the top-level folders in the order of LAYERS; folders on one line
are siblings and must not include each other. Keep this list and the diagram in
docs/ARCHITECTURE.md the same.
"""
import pathlib
import re
import sys

LAYERS = [
    ["benchmark"],
    ["host"],
    ["sprites"],
    ["canvas"],
    ["raster", "input"],
    ["platform"],
]

RANK = {folder: rank for rank, row in enumerate(LAYERS) for folder in row}
# "folder/file.h" from the top, or "../folder/file.h" as the public headers reach each other.
INCLUDE = re.compile(r'^\s*#\s*include\s+"(?:\.\./)?([^"/]+)/')


def main() -> int:
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".")
    faults = []
    for folder in RANK:
        for path in sorted((root / folder).rglob("*")):
            if path.suffix not in (".h", ".cpp", ".inc") or not path.is_file():
                continue
            for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
                match = INCLUDE.match(line)
                if match is None or match.group(1) not in RANK or match.group(1) == folder:
                    continue
                if RANK[match.group(1)] <= RANK[folder]:
                    faults.append(f"{path.relative_to(root)}:{number}: {folder} includes "
                                  f"{match.group(1)}/, which is not below it")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
