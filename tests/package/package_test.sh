#!/bin/sh
# The framework as its users get it: installed into a prefix of its own, then used from outside
# this source tree.
#
#   package_test.sh BUILD SOURCE WORK [windows]
#
# BUILD is a configured and built tree, SOURCE this repository, WORK a scratch folder (emptied).
# Natively it checks that the public header compiles alone from the installed tree and reaches no
# system header of a backend or image library, builds the examples against the installed CMake
# package and one of them with pkg-config, runs each headless with its key script and compares
# its last frame with the expected image in tests/examples. With `windows` (the Windows presets)
# it cross-builds the examples against the installed package, with the toolchain file the package
# carries, and checks that each program is a GUI executable that imports system DLLs only.
set -eu
build=$1
source=$2
work=$3
target=${4:-native}

fail() {
    echo "package test: $*" >&2
    exit 1
}

rm -rf "$work"
mkdir -p "$work"
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log" || fail "install failed"

if [ "$target" = windows ]; then
    toolchain=$prefix/share/vellica/toolchain.cmake
    [ -f "$toolchain" ] || fail "the package carries no toolchain file"
    # A cross toolchain looks for packages under its own root only: name the package's folder.
    cmake -S "$source/examples" -B "$work/examples" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DVellica_DIR="$prefix/lib/cmake/Vellica" -DCMAKE_BUILD_TYPE=Release \
        >"$work/configure.log" ||
        fail "configuring the examples against the package failed (see $work/configure.log)"
    cmake --build "$work/examples" -j2 >"$work/build.log" 2>&1 ||
        fail "building the examples against the package failed (see $work/build.log)"
    objdump=${OBJDUMP:-objdump}
    for exe in "$work"/examples/*.exe; do
        [ -f "$exe" ] || fail "no program was built"
        "$objdump" -p "$exe" >"$exe.txt"
        grep -q "Subsystem.*0002" "$exe.txt" || fail "$exe is not a GUI program"
        grep "DLL Name" "$exe.txt" | sed 's/.*DLL Name: //' | tr 'A-Z' 'a-z' | sort -u >"$exe.dlls"
        if grep -v -x -E '(advapi32|comctl32|gdi32|gdiplus|kernel32|msvcrt|ole32|oleaut32|shell32|user32|winmm|api-ms-win-.*)\.dll' "$exe.dlls"; then
            fail "$exe imports a library that Windows does not have"
        fi
        echo "$(basename "$exe"): GUI, imports $(tr '\n' ' ' <"$exe.dlls")"
    done
    exit 0
fi

# The public header alone, from the installed tree only.
printf '#include <vellica/vellica.h>\n' >"$work/header_only.cpp"
c++ -std=c++20 -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Werror -fsyntax-only -H \
    -I"$prefix/include" "$work/header_only.cpp" 2>"$work/header_only.log" ||
    fail "the public header does not compile alone: $(cat "$work/header_only.log")"
sed -n 's/^\.\.* //p' "$work/header_only.log" >"$work/header_only.list"
if grep -E '(windows\.h|/X11/|png\.h|gif_lib\.h|jpeglib\.h|pixman)' "$work/header_only.list"; then
    fail "the public header reaches a system header of a backend or an image library"
fi
if grep -v -E "^($prefix/include/vellica/|/usr/)" "$work/header_only.list"; then
    fail "the public header reaches a header outside the installed package"
fi

# The examples against the installed CMake package.
cmake -S "$source/examples" -B "$work/examples" -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_BUILD_TYPE=Release >"$work/configure.log" ||
    fail "configuring the examples against the package failed (see $work/configure.log)"
cmake --build "$work/examples" -j2 >"$work/build.log" 2>&1 ||
    fail "building the examples against the package failed (see $work/build.log)"

# One of them once more with pkg-config and nothing else.
PKG_CONFIG_PATH=$prefix/lib/pkgconfig
export PKG_CONFIG_PATH
flags=$(pkg-config --cflags --libs vellica) || fail "pkg-config does not know vellica"
# shellcheck disable=SC2086
c++ -std=c++20 -O2 -o "$work/cube-pkg-config" "$source/examples/cube.cpp" $flags \
    2>"$work/pkg-config.log" || fail "the pkg-config build failed: $(cat "$work/pkg-config.log")"

# Each run headless, its last frame against the expected one.
run() { # NAME PROGRAM
    expected=$source/tests/examples/$1.png
    frames=$(sed -n 's/^# frames \([0-9][0-9]*\).*/\1/p' "$source/tests/examples/$1.keys")
    [ -n "$frames" ] || fail "tests/examples/$1.keys names no frame count ('# frames N')"
    VELLICA_BACKEND=headless VELLICA_FRAMES=$frames VELLICA_FRAME_MS=16 \
        VELLICA_KEYS=$source/tests/examples/$1.keys VELLICA_SNAPSHOT=$work/$1-$3.png \
        timeout 120 "$2" >"$work/$1-$3.log" 2>&1 || fail "$1 ($3) failed: $(cat "$work/$1-$3.log")"
    differing=$(compare -metric AE "$expected" "$work/$1-$3.png" null: 2>&1) || true
    [ "$differing" = 0 ] || fail "$1 ($3): $differing pixels differ from tests/examples/$1.png"
    echo "$1 ($3): the expected frame"
}
for name in paint keylog cube; do
    run $name "$work/examples/vellica-$name" cmake
done
run cube "$work/cube-pkg-config" pkg-config
