#!/bin/sh
# Builds the fuzz targets with clang and runs each for a bounded time over its seed corpus
# (tests/fuzz/NAME_corpus, plus the assets for the image targets). Fails when a target finds a
# crash, a leak, undefined behaviour, a timeout or an out-of-memory input; the input that did
# it is left in BUILD_DIR as crash-*, leak-*, timeout-* or oom-*. Ends with one line per target:
# executions, seconds, corpus size.
#   usage: tests/fuzz/run_fuzz.sh BUILD_DIR SECONDS [TARGET...]
# Every tests/fuzz/*_fuzz.cpp is a target (codec_fuzz, font_fuzz, ...); name some to run only
# those. What the fuzzers find is kept in BUILD_DIR/NAME_corpus and used again by the next run,
# so long runs (hours: SECONDS=3600 per target) build on each other.
set -eu
if [ $# -lt 2 ]; then
    echo "usage: $0 BUILD_DIR SECONDS [TARGET...]" >&2
    exit 2
fi
build=$(mkdir -p "$1" && cd "$1" && pwd)
seconds=$2
shift 2
source_dir=$(cd "$(dirname "$0")/../.." && pwd)

if [ $# -eq 0 ]; then
    for file in "$source_dir"/tests/fuzz/*_fuzz.cpp; do
        set -- "$@" "$(basename "$file" .cpp)"
    done
fi

CC=clang CXX=clang++ cmake -S "$source_dir" -B "$build" -DVELLICA_FUZZ=ON \
    -DVELLICA_BUILD_TESTS=OFF -DVELLICA_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
for target in "$@"; do
    cmake --build "$build" --target "$target" -j2
done

summary=""
for target in "$@"; do
    name=${target%_fuzz}
    # libFuzzer adds what it finds to the first corpus folder: work on a copy of the seeds.
    corpus=$build/${name}_corpus
    mkdir -p "$corpus"
    if [ -d "$source_dir/tests/fuzz/${name}_corpus" ]; then
        cp "$source_dir/tests/fuzz/${name}_corpus"/* "$corpus"/
    fi
    if [ "$name" = codec ] || [ "$name" = font ]; then
        for seed in "$source_dir"/assets/*.png "$source_dir"/assets/*.gif; do
            [ -f "$seed" ] && cp "$seed" "$corpus"/
        done
    fi
    echo "=== $target, $seconds s"
    log=$build/$target.log
    status=0
    # A target's NAME.dict, when there is one, is its dictionary of tokens.
    dict=$source_dir/tests/fuzz/$name.dict
    [ -f "$dict" ] && set -- -dict="$dict" || set --
    (cd "$build" && "./tests/fuzz/$target" -max_total_time="$seconds" -timeout=20 \
        -rss_limit_mb=2560 -max_len=65536 -print_final_stats=1 "$@" "$corpus") >"$log" 2>&1 ||
        status=$?
    if [ "$status" -ne 0 ]; then
        tail -n 60 "$log"
        echo "$target FAILED (exit $status); the input is in $build" >&2
        exit 1
    fi
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    files=$(ls "$corpus" | wc -l)
    summary="$summary$target: $runs executions in $seconds s, no crash, corpus $files inputs
"
done
printf '%s' "$summary"
