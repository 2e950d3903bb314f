#!/usr/bin/env bash
# Runs a widget test on the xcb platform of a private Xvfb, whose screen gives
# a window's pixels as painted at any scale (the offscreen platform gives
# one pixel to a point). Without Xvfb the test runs offscreen, and its checks
# of the screen skip.
#   onscreen.sh TEST [ARGS...]
set -euo pipefail
test=$1
shift
if ! command -v Xvfb >/dev/null || ! command -v xdpyinfo >/dev/null; then
    export QT_QPA_PLATFORM=offscreen
    exec "$test" "$@"
fi
. "$(dirname "$0")/../tools/xdrive.sh"
xvfb=
trap '[ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true' EXIT
start_xvfb
export QT_QPA_PLATFORM=xcb
status=0
"$test" "$@" || status=$?
exit "$status"
