#!/bin/sh
# Builds the image codec fuzz target with clang and runs it for a bounded time over the seed
# corpus (tests/fuzz/codec_corpus and the assets). Fails when the fuzzer finds a crash, a leak,
# undefined behaviour, a timeout or an out-of-memory input.
#   usage: tests/fuzz/run_codec_fuzz.sh BUILD_DIR SECONDS
set -eu
if [ $# -ne 2 ]; then
    echo "usage: $0 BUILD_DIR SECONDS" >&2
    exit 2
fi
build=$(mkdir -p "$1" && cd "$1" && pwd)
seconds=$2
source_dir=$(cd "$(dirname "$0")/../.." && pwd)

CC=clang CXX=clang++ cmake -S "$source_dir" -B "$build" -DVELLICA_FUZZ=ON \
    -DVELLICA_BUILD_TESTS=OFF -DVELLICA_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target codec_fuzz -j2

# libFuzzer adds what it finds to the first corpus folder: work on a copy.
corpus=$build/codec_corpus
mkdir -p "$corpus"
cp "$source_dir"/tests/fuzz/codec_corpus/* "$corpus"/
for seed in "$source_dir"/assets/*.png "$source_dir"/assets/*.gif; do
    [ -f "$seed" ] && cp "$seed" "$corpus"/
done

cd "$build"
./tests/fuzz/codec_fuzz -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2560 \
    -max_len=65536 -print_final_stats=1 "$corpus"
