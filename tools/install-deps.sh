#!/usr/bin/env bash
# Installs the Debian packages that building and testing need. Idempotent and quick when
# everything is present: apt-get update runs only when a package is missing.
set -euo pipefail

packages=(
    cmake make g++ pkg-config
    clang libclang-rt-14-dev          # fuzzers (libFuzzer) and sanitizers
    libgtest-dev googletest           # tests; the sources also build for the Windows targets
    libbenchmark-dev                  # micro-benchmarks in bench/
    g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix binutils-mingw-w64  # Windows builds
    libpng-dev libgif-dev libjpeg62-turbo-dev libpixman-1-dev  # image decoding off Windows
    libx11-dev libxext-dev xvfb       # the X11 backend and a display for its tests
    libxfixes-dev xfonts-base         # X11: clipboard-owner changes; core fonts for boxes and the preview
    wine wine64 wine32:i386           # run the Windows tests (32-bit Wine needs i386 packages)
    procps                            # ps: the close-under-load test looks for processes left behind
    libsdl2-dev libcairo2-dev         # bench/peers: SDL2's blitter as a peer, cairo for its chart
    # the Windows programs end to end under Wine: captions, keys, screenshots, the harness
    fonts-wine xdotool imagemagick python3
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "Installing: ${missing[*]}"
if ! dpkg --print-foreign-architectures | grep -qx i386; then
    $sudo dpkg --add-architecture i386
fi
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
