#!/usr/bin/env bash
# The checks of what a screen reader is told, where one listens: Qt's bridge
# to the desktop's accessibility bus, on a private session bus and Xvfb.
#   screenreader.sh TEST_BINARY TEST_FUNCTION
set -euo pipefail
binary=$(realpath "$1") function=$2
. "$(dirname "$0")/../tools/xdrive.sh"
launcher=
for candidate in /usr/libexec/at-spi-bus-launcher /usr/lib/at-spi2-core/at-spi-bus-launcher; do
    [ -x "$candidate" ] && launcher=$candidate
done
for tool in Xvfb xdpyinfo dbus-run-session; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
[ -n "$launcher" ] || { echo "SKIP: at-spi-bus-launcher is not installed"; exit 77; }

if [ -z "${KESTRITH_ON_SESSION_BUS:-}" ]; then
    export KESTRITH_ON_SESSION_BUS=1
    exec dbus-run-session -- "$0" "$@"
fi
xvfb= bus=
cleanup() {
    [ -n "$bus" ] && kill "$bus" 2>/dev/null || true
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT
start_xvfb
"$launcher" --launch-immediately >/dev/null 2>&1 &
bus=$!
export QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
"$binary" "$function"
