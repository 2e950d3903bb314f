#!/usr/bin/env bash
# Takes the README's screenshots under Xvfb: the main menu, and the ore editor
# with the script window beside it. Needs a built tree (default: build/).
#   tools/screenshots.sh [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
. "$root/tools/setup.sh"
. "$root/tools/xdrive.sh"
need_packages xvfb xdotool x11-utils imagemagick
designpoint=$build/tests/designpoint

work=$(mktemp -d)
trap 'kill $xvfb 2>/dev/null; [ -n "${app:-}" ] && kill $app 2>/dev/null; rm -rf "$work"' EXIT
export XDG_RUNTIME_DIR=$work
start_xvfb -wr # a white desktop, so the black windows stand out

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
ores=$(window "Kestrith 1.0" "$menu")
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
