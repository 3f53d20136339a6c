#!/bin/sh
# Rewrites the expected last frames of the examples from their own headless runs.
# Usage: tests/examples/regenerate.sh BUILD_DIR   (e.g. build/linux)
# Each key script names its run's length in a line "# frames N"; every frame is 16 ms of the
# virtual clock.
set -eu
if [ $# -ne 1 ]; then
    echo "usage: $0 BUILD_DIR" >&2
    exit 2
fi
build=$1
here=$(cd "$(dirname "$0")" && pwd)

for name in paint keylog cube; do
    frames=$(sed -n 's/^# frames \([0-9][0-9]*\).*/\1/p' "$here/$name.keys")
    if [ -z "$frames" ]; then
        echo "$name.keys has no '# frames N' line" >&2
        exit 1
    fi
    VELLICA_BACKEND=headless VELLICA_FRAMES=$frames VELLICA_FRAME_MS=16 \
        VELLICA_KEYS="$here/$name.keys" VELLICA_SNAPSHOT="$here/$name.png" \
        "$build/examples/vellica-$name"
    echo "$name.png: $frames frames"
done
