#!/usr/bin/env bash
# End to end: the real kestrith under Xvfb, driven by xdotool at the places the
# design tables give. Each editor generates its worked example, the script
# window saves it, and the saved bytes must equal the expected file exactly;
# "&Quit" and "X" must end the process with status 0. Then the same for
# Source-X, chosen by --server and by the menu key in the script window (and
# remembered for the next run), and a name pasted through the real clipboard.
#   e2e.sh KESTRITH DESIGNPOINT DATA_DIR
set -euo pipefail
kestrith=$(realpath "$1") designpoint=$(realpath "$2") data=$(realpath "$3")
. "$(dirname "$0")/../tools/xdrive.sh"

for tool in Xvfb xdotool xdpyinfo xclip; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done

work=$(mktemp -d)
xvfb= app=
cleanup() {
    [ -n "$app" ] && kill "$app" 2>/dev/null || true
    pkill -f "xclip -selection clipboard -display $DISPLAY" 2>/dev/null || true
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

start_xvfb
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$work}
export XDG_CONFIG_HOME=$work/config # no server choice remembered from elsewhere

fail() { echo "FAIL: $*"; exit 1; }

pick() { # WINDOW FORM ENTRY: click the list's first row, then step down to the entry
    local left top row
    read -r _ _ left top _ _ row < <("$designpoint" "$2" List1 "$3")
    xdotool mousemove --window "$1" $((left + 20)) $((top + 6)) click 1
    sleep 0.2
    xdotool key Home
    for _ in $(seq "$row"); do xdotool key Down; done
    sleep 0.2
}

save_as() { # FILE: name the file in the script window and save it
    local code box
    code=$(window "Kestrith 1.0 Code Window") || fail "no script window"
    click "$code" frmCode txtName
    xdotool key ctrl+a
    xdotool type --delay 20 "$1"
    click "$code" frmCode cmdSave
    box=$(window "Great!") || fail "no success box after saving $1"
    sleep 0.2
    xdotool windowfocus --sync "$box" key Return
    sleep 0.3
}

expect_file() { # FILE FIXTURE
    cmp "$work/$1" "$data/$2" || fail "$1 differs from $2"
    echo "ok: $1"
}

start() { # [OPTION...]: a new kestrith, on its main menu
    "$kestrith" "$@" >"$work/kestrith.log" 2>&1 &
    app=$!
    left=
    menu=$(window "Kestrith 1.0") || fail "no main menu"
}

open_editor() { # MENU_BUTTON FORM: from the main menu; sets $editor
    click "$menu" frmChoice "$1"
    editor=$(window "Kestrith 1.0" "$menu") || fail "$2 did not open"
}

cd "$work"
start

run_editor() { # MENU_BUTTON FORM CAPTION ENTRY FILE FIXTURE
    local menu editor
    menu=$(window "Kestrith 1.0" "$left") || fail "no main menu"
    click "$menu" frmChoice "$1"
    editor=$(window "$3" "$menu") || fail "$2 did not open"
    [ -n "$4" ] && pick "$editor" "$2" "$4"
    click "$editor" "$2" cmdGenerate
    save_as "$5"
    expect_file "$5" "$6"
    click "$editor" "$2" cmdFinish
    left=$editor
}

run_editor cmdOres   frmOres   "Kestrith 1.0" ""         ores.scp   ores_default.scp
run_editor cmdArmor  frmArmors "Kestrith 1.0" "Arms"     arms.scp   armors_arms.scp
run_editor cmdSwords frmSwords "Kestrith 1.1" "Scimitar" sword.scp  swords_scimitar.scp
run_editor cmdAxe    frmAxes   "Kestrith 1.0" "War Axe"  axe.scp    axes_war_axe.scp
run_editor cmdBow    frmBow    "Kestrith 1.0" "Bow"      bow.scp    bows_bow_yes.scp

ends_with_status_0() { # WHAT
    for _ in $(seq 50); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$app" 2>/dev/null && fail "kestrith still runs after $1"
    local status=0
    wait "$app" || status=$?
    app=
    [ "$status" = 0 ] || fail "kestrith ended with status $status after $1"
    echo "ok: $1 ended kestrith with status 0"
}

quit() { # WHAT: "&Quit" on the menu the last editor went back to
    menu=$(window "Kestrith 1.0" "$left") || fail "no main menu at the end"
    click "$menu" frmChoice cmdQuit
    ends_with_status_0 "\"&Quit\"$1"
}

quit ""

# "X" on an editor ends it just the same, unsaved text and all.
start
open_editor cmdBow frmBow
pick "$editor" frmBow "Crossbow"
click "$editor" frmBow cmdGenerate
click "$editor" frmBow cmdExit
ends_with_status_0 '"X"'

# Once for the maintained server, chosen for this run on the command line.
start --server source-x
run_editor cmdOres   frmOres   "Kestrith 1.0" ""         ores-x.scp ores_default_sourcex.scp
quit " in Source-X mode"

# --server held for that run only. Now the server is chosen in the script
# text's menu, opened with the menu key: the ore text still as generated is
# rewritten for Source-X, and the choice holds in the next run.
start
open_editor cmdOres frmOres
click "$editor" frmOres cmdGenerate
code=$(window "Kestrith 1.0 Code Window") || fail "no script window"
click "$code" frmCode txtScript
# "Server" is opened by its access key, on its first entry.
xdotool key Menu
sleep 0.4
xdotool key s
sleep 0.3
xdotool key Down Return
sleep 0.3
save_as ores-menu.scp
expect_file ores-menu.scp ores_default_sourcex.scp
click "$editor" frmOres cmdExit
ends_with_status_0 '"X" after choosing Source-X'

start
run_editor cmdBow    frmBow    "Kestrith 1.0" "Bow"      bow-x.scp  bows_bow_yes_sourcex.scp
quit " with Source-X remembered"

# A name pasted through the real clipboard with every character that would
# break a line (CR LF, U+2028, U+2029, NEL, VT, FF, U+FDD0, U+FDD1): each
# becomes one space, so the saved text keeps its 36 lines; the names the
# server reads hold one _ for the spaces, NAME= the spaces as typed.
start --server 55i
open_editor cmdOres frmOres
printf 'Fire\r\n\xe2\x80\xa8\xe2\x80\xa9\xc2\x85\x0b\x0c\xef\xb7\x90\xef\xb7\x91X' |
    xclip -selection clipboard -display "$DISPLAY"
click "$editor" frmOres txtName
xdotool key ctrl+a ctrl+v
sleep 0.3
click "$editor" frmOres cmdGenerate
save_as pasted.scp
sed -e '/^NAME=/s/fire/fire        x/' -e '/^NAME=/!s/fire/fire_x/g' "$data/ores_default.scp" >"$work/pasted-expected.scp"
cmp "$work/pasted.scp" "$work/pasted-expected.scp" || fail "the pasted name broke the ore text"
echo "ok: a pasted name with line breaks stays on its lines"
click "$editor" frmOres cmdExit
ends_with_status_0 '"X" after the paste'

# A file named on the command line, as "Open with" starts the program: the
# main menu, and the file in the script window over it. Save writes it back
# byte for byte with no question, and "&Quit" asks nothing of it.
cp "$data/bows_bow_yes.scp" "$work/opened.scp"
start opened.scp
code=$(window "Kestrith 1.0 Code Window") || fail "kestrith opened.scp showed no script window"
click "$code" frmCode cmdSave
box=$(window "Great!") || fail "no success box after saving the opened file"
sleep 0.2
xdotool windowfocus --sync "$box" key Return
sleep 0.3
expect_file opened.scp bows_bow_yes.scp
left=$code
quit " with a file opened from the command line"
