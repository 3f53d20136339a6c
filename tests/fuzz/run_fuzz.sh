#!/bin/sh
# Builds the libFuzzer targets with clang and runs each for a bounded time over its seed corpus
# (tests/fuzz/NAME_corpus for the target NAME_fuzz, with NAME.dict as its dictionary when there
# is one). Fails when a fuzzer finds a crash, a leak, undefined behaviour, a timeout or an
# out-of-memory input.
#   usage: tests/fuzz/run_fuzz.sh BUILD_DIR SECONDS [TARGET...]   (default: every target)
# For a long campaign give hours, e.g. run_fuzz.sh build/fuzz 14400 key_script_fuzz.
set -eu
if [ $# -lt 2 ]; then
    echo "usage: $0 BUILD_DIR SECONDS [TARGET...]" >&2
    exit 2
fi
build=$(mkdir -p "$1" && cd "$1" && pwd)
seconds=$2
shift 2
fuzz_dir=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$fuzz_dir/../.." && pwd)
if [ $# -eq 0 ]; then
    set --
    for corpus in "$fuzz_dir"/*_corpus; do
        set -- "$@" "$(basename "$corpus" _corpus)_fuzz"
    done
fi

CC=clang CXX=clang++ cmake -S "$source_dir" -B "$build" -DVELLICA_FUZZ=ON \
    -DVELLICA_BUILD_TESTS=OFF -DVELLICA_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target "$@" -j2

for target in "$@"; do
    name=${target%_fuzz}
    # libFuzzer adds what it finds to the first corpus folder: work on a copy.
    corpus=$build/${name}_corpus
    mkdir -p "$corpus"
    cp "$fuzz_dir/${name}_corpus"/* "$corpus"/
    set -- -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2560 -print_final_stats=1
    case $name in
        codec)  # the program's own images are seeds too
            for seed in "$source_dir"/assets/*.png "$source_dir"/assets/*.gif; do
                [ -f "$seed" ] && cp "$seed" "$corpus"/
            done
            set -- "$@" -max_len=65536 ;;
    esac
    [ -f "$fuzz_dir/$name.dict" ] && set -- "$@" -dict="$fuzz_dir/$name.dict"
    echo "=== $target, $seconds s"
    (cd "$build" && "./tests/fuzz/$target" "$@" "$corpus")
done
