#!/usr/bin/env bash
# Runs a widget test as a screen reader meets the program: on the xcb platform
# of a private Xvfb (onscreen.sh), in a D-Bus session of its own with the accessibility bus
# running, so that Qt sends its accessibility events (on the offscreen
# platform it sends none). Without those tools the test runs offscreen, and
# its checks of the events skip.
#   reader.sh TEST [ARGS...]
set -euo pipefail
test=$1
shift

launcher=
for candidate in /usr/libexec/at-spi-bus-launcher /usr/lib/at-spi2-core/at-spi-bus-launcher; do
    if [ -x "$candidate" ]; then launcher=$candidate; break; fi
done
for tool in Xvfb xdpyinfo dbus-run-session; do
    command -v "$tool" >/dev/null || launcher=
done
if [ -z "$launcher" ]; then
    export QT_QPA_PLATFORM=offscreen
    exec "$test" "$@"
fi

export KESTRITH_READER=1 QT_ACCESSIBILITY=1 QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
# The bus's own chatter (activating the registry) is not the test's.
exec "$(dirname "$0")/onscreen.sh" dbus-run-session -- bash -c '
    "$1" --launch-immediately >/dev/null 2>&1 &
    bus=$!
    shift
    status=0
    "$@" || status=$?
    kill "$bus" 2>/dev/null || true
    wait "$bus" 2>/dev/null || true
    exit "$status"' reader "$launcher" "$test" "$@" 2> >(grep -v -e '^dbus-daemon\[' -e '^SpiRegistry daemon' >&2)
