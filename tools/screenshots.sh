#!/usr/bin/env bash
# Takes the README's screenshots under Xvfb: the main menu, the ore editor
# with the script window beside it, a whole metal's text in colour with the
# tooltip of a mark, and the metal window. Needs a built tree (default: build/).
#   tools/screenshots.sh [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
. "$root/tools/setup.sh"
. "$root/tools/xdrive.sh"
need_packages xvfb xdotool x11-utils imagemagick xclip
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

# A whole metal in the script window, read from the top, checked against a
# copy of the stock shard: the file is named in its items/ folder, and one
# ingot name is misspelt, so the ore's Tdata1 is marked as an unknown name;
# the pointer rests on it for the tooltip.
kill $app
wait $app 2>/dev/null || true
cp -r "$root/../shared/shards/scripts-x" "$work/scripts"
chmod -R u+w "$work/scripts"
(cd "$work/scripts" && exec "$build/kestrith" --scripts "$work/scripts") &
app=$!
menu=$(window "Kestrith 1.0")
click "$menu" frmChoice cmdOres
ores=$(window "Kestrith 1.0" "$menu")
click "$ores" frmOres cmdGenerate
code=$(window "Kestrith 1.0 Code Window")
xdotool windowmove "$code" 20 20
click "$code" frmCode txtName
xdotool key ctrl+a type --delay 20 items/fire.scp
"$build/kestrith" generate metal --name Fire --color 077a | sed '0,/Tdata1=i_ingot_fire/s//Tdata1=i_ingot_fyre/' \
    | xclip -selection clipboard -i
click "$code" frmCode txtScript
xdotool key ctrl+a ctrl+v ctrl+Home
read -r _ _ left top _ < <("$designpoint" frmCode txtScript)
sleep 1
xdotool mousemove --window "$code" "$((left + 70))" "$((top + 119))"
sleep 1.5
grab "$root/docs/script-colours.png" "$code"

# The metal window on the same shard, in a first run (no server chosen yet, so
# the shard's own is taken and said): Starfire, made like Golden.
kill $app
wait $app 2>/dev/null || true
(cd "$work/scripts" && XDG_CONFIG_HOME=$work/config exec "$build/kestrith" --scripts "$work/scripts") &
app=$!
menu=$(window "Kestrith 1.0")
click "$menu" frmChoice cmdOther
metal=$(window "Kestrith 1.0 Whole Metal")
sleep 0.5
click "$metal" frmMetal txtName
xdotool key ctrl+a type --delay 20 Starfire
click "$metal" frmMetal txtColor
xdotool key ctrl+a type --delay 20 0488
click "$metal" frmMetal cboLike
for _ in $(seq 9); do xdotool key Down; done
xdotool key Return
click "$metal" frmMetal txtName
sleep 0.3
grab "$root/docs/metal-window.png" "$metal"
echo "wrote docs/menu.png, docs/ores-and-script.png, docs/script-colours.png and docs/metal-window.png"
