#!/bin/sh
# Rewrites the expected last frames of the examples from their own headless runs.
# Usage: tests/examples/regenerate.sh BUILD_DIR   (e.g. build/linux)
set -eu
if [ $# -ne 1 ]; then
    echo "usage: $0 BUILD_DIR" >&2
    exit 2
fi
build=$1
here=$(cd "$(dirname "$0")" && pwd)

# NAME FRAMES: the run ends after FRAMES presented frames, at 16 ms of virtual clock each.
while read -r name frames; do
    VELLICA_BACKEND=headless VELLICA_FRAMES=$frames VELLICA_FRAME_MS=16 \
        VELLICA_KEYS="$here/$name.keys" VELLICA_SNAPSHOT="$here/$name.png" \
        "$build/examples/vellica-$name"
    echo "$name.png: $frames frames"
done <<LIST
paint 311
keylog 40
cube 100
LIST
