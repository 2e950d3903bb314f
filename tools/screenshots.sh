#!/usr/bin/env bash
# Takes the README's screenshots under Xvfb: the main menu, and the ore editor
# with the script window beside it. Needs a built tree (default: build/).
#   tools/screenshots.sh [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
. "$root/tools/setup.sh"
need_packages xvfb xdotool x11-utils imagemagick

display=$(( 500 + RANDOM % 400 ))
Xvfb ":$display" -screen 0 1280x1024x24 -wr -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
work=$(mktemp -d)
trap 'kill $xvfb 2>/dev/null; [ -n "${app:-}" ] && kill $app 2>/dev/null; rm -rf "$work"' EXIT
export DISPLAY=":$display" XDG_RUNTIME_DIR=$work
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done

window() { timeout 10 xdotool search --sync --onlyvisible --name "^$1\$" | head -n 1; }
click() { read -r x y _ < <("$build/tests/designpoint" "$2" "$3"); xdotool mousemove --window "$1" "$x" "$y" click 1; sleep 0.4; }
# Grabs the screen area holding the given windows, with a margin.
grab() { # OUT WINDOW...
    local out=$1 x0=99999 y0=99999 x1=0 y1=0
    shift
    for w in "$@"; do
        eval "$(xdotool getwindowgeometry --shell "$w")"
        x0=$((X < x0 ? X : x0)) y0=$((Y < y0 ? Y : y0))
        x1=$((X + WIDTH > x1 ? X + WIDTH : x1)) y1=$((Y + HEIGHT > y1 ? Y + HEIGHT : y1))
    done
    import -window root -crop "$((x1 - x0 + 24))x$((y1 - y0 + 24))+$((x0 - 12))+$((y0 - 12))" +repage "$out"
}

cd "$work"
"$build/kestrith" &
app=$!
menu=$(window "Kestrith 1.0")
sleep 0.5
grab "$root/docs/menu.png" "$menu"

click "$menu" frmChoice cmdOres
ores=$(window "Kestrith 1.0")
xdotool windowmove "$ores" 20 20
click "$ores" frmOres cmdGenerate
code=$(window "Kestrith 1.0 Code Window")
xdotool windowmove "$code" 506 20
sleep 0.3
click "$code" frmCode txtName
xdotool key ctrl+a type --delay 20 fire.scp
sleep 0.3
grab "$root/docs/ores-and-script.png" "$ores" "$code"
echo "wrote docs/menu.png and docs/ores-and-script.png"
