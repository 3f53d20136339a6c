#!/bin/sh
# Builds the image codec fuzz target with clang and runs it for a bounded time over the seed
# corpus (tests/fuzz/codec_corpus and the assets); see run_fuzz.sh, which runs every target.
#   usage: tests/fuzz/run_codec_fuzz.sh BUILD_DIR SECONDS
set -eu
if [ $# -ne 2 ]; then
    echo "usage: $0 BUILD_DIR SECONDS" >&2
    exit 2
fi
exec "$(dirname "$0")/run_fuzz.sh" "$1" "$2" codec_fuzz
