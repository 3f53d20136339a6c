#!/usr/bin/env bash
# Close under load for the X11 window: an Xvfb of its own, then the close-under-load harness with
# the window manager's close (WM_DELETE_WINDOW) at random moments of a run at 10000 sprites.
#   usage: close_under_load_x11.sh HARNESS CLOSE_TOOL RUNS -- PROGRAM [ARGUMENTS...]
set -u
harness=$1 tool=$2 runs=$3
shift 3
[ "${1:-}" = "--" ] && shift

work=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    kill -0 "$server" 2>/dev/null || break
    sleep 0.1
done
if [ ! -s "$work/display" ]; then
    echo "SKIPPED: no X server could start:"
    cat "$work/xvfb.log"
    exit 0
fi
export DISPLAY=":$(tr -d '\n' <"$work/display")"

bash "$harness" -n "$runs" -d 300 -r "'$tool' ready" -c "'$tool' close" -- "$@"
