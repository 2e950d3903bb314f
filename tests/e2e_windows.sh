#!/usr/bin/env bash
# End to end on Windows: the zip unpacked into a new Wine prefix, as a user
# would run it. The console program's commands (run directly and through
# cmd.exe, with its redirection and exit status) print byte for byte what the
# Linux build prints; the window program on Xvfb opens the main menu, and
# Ores -> Generate Script -> Save writes the bytes the Linux build saves.
#   e2e_windows.sh ZIP LINUX_BUILD DATA_DIR STOCK_SHARD
set -euo pipefail
zip=$1 linux=$2 data=$(realpath "$3") stock=$4
. "$(dirname "$0")/../tools/xdrive.sh"
wine=/usr/lib/wine/wine64

fail() { echo "FAIL: $*"; exit 1; }
for tool in Xvfb xdotool xdpyinfo unzip; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
[ -x "$wine" ] || { echo "SKIP: $wine is not installed (wine64)"; exit 77; }
[ -f "$zip" ] || fail "$zip is missing: make it first (cpack in the Windows build; tools/windows.sh does)"
[ -x "$linux/kestrith" ] && [ -x "$linux/tests/designpoint" ] \
    || { echo "SKIP: no Linux build in $linux to compare with (./test makes it first)"; exit 77; }
designpoint=$linux/tests/designpoint

work=$(mktemp -d)
xvfb= app=
cleanup() {
    [ -n "$app" ] && kill "$app" 2>/dev/null || true
    WINEPREFIX=$work/wine wineserver -k 2>/dev/null || true
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# The display first: a Wine session started without one never shows a window.
start_xvfb
export WINEPREFIX=$work/wine HOME=$work/home WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset WINEPATH
mkdir -p "$HOME"
"$wine" wineboot -i >/dev/null 2>&1 || fail "wineboot -i failed"
wineserver -w

cd "$work"
unzip -q "$zip" || fail "$zip does not unzip"
program=$work/kestrith-1.0-win64
[ -f "$program/kestrith.exe" ] && [ -f "$program/kestrith.com" ] || fail "the zip holds no kestrith.exe and kestrith.com"
stocked=
if [ -d "$stock" ]; then cp -r "$stock" "$work/shard" && stocked=yes; fi
shard_win="Z:${work//\//\\}\\shard"

same() { # WHAT STATUS LINUX_OUT WINDOWS_OUT: the outputs and statuses equal
    cmp "$3" "$4" || fail "$1: the Windows build's output differs from the Linux build's"
    echo "ok: $1"
}
compare() { # WHAT ARGS...: kestrith.com with ARGS against the Linux kestrith
    local what=$1 linux_status=0 windows_status=0
    shift
    "$linux/kestrith" "${@//@SHARD@/$work/shard}" >"$work/linux.out" 2>/dev/null || linux_status=$?
    (cd "$program" && "$wine" kestrith.com "${@//@SHARD@/$shard_win}" >"$work/windows.out" 2>"$work/windows.err") \
        || windows_status=$?
    [ "$linux_status" = "$windows_status" ] \
        || fail "$what: status $windows_status on Windows, $linux_status on Linux ($(head -c 300 "$work/windows.err"))"
    same "$what (status $windows_status)" "$windows_status" "$work/linux.out" "$work/windows.out"
}
compare "--version" --version
compare "--help" --help
compare "generate ores --name Starfire" generate ores --name Starfire
compare "an unknown command" frobnicate
if [ -n "$stocked" ]; then
    compare "generate metal --like Golden --scripts <copy of the stock pack>" \
        generate metal --like Golden --scripts @SHARD@
    compare "check on the stock pack" check --scripts @SHARD@
else
    echo "SKIP: the stock script pack is not at $stock (the shared folder beside the repository)"
fi

# As typed in cmd.exe: "kestrith" is kestrith.com, > writes its bytes, and
# the exit status comes back.
"$linux/kestrith" generate ores --name Starfire >"$work/linux.out"
(cd "$program" && "$wine" cmd /c 'kestrith generate ores --name Starfire > starfire.scp') \
    || fail "cmd.exe: kestrith generate ... > starfire.scp failed"
same "cmd.exe: kestrith generate ... > file" 0 "$work/linux.out" "$program/starfire.scp"
status=0
(cd "$program" && "$wine" cmd /c 'kestrith frobnicate 2> nul') || status=$?
[ "$status" = 2 ] || fail "cmd.exe: an unknown command gave status $status, not 2"
echo "ok: cmd.exe sees the exit status"

# The window program: main menu -> Ores -> Generate Script -> Save.
(cd "$work" && exec "$wine" "$program/kestrith.exe" >"$work/kestrith.log" 2>&1) &
app=$!
menu=$(window "Kestrith 1.0") || fail "no main menu ($(head -c 500 "$work/kestrith.log"))"
click "$menu" frmChoice cmdOres
editor=$(window "Kestrith 1.0" "$menu") || fail "Ores did not open"
click "$editor" frmOres cmdGenerate
code=$(window "Kestrith 1.0 Code Window") || fail "no script window"
click "$code" frmCode txtName
xdotool key ctrl+a
xdotool type --delay 20 ores.scp
click "$code" frmCode cmdSave
box=$(window "Great!") || fail "no success box after saving"
xdotool windowfocus --sync "$box" key Return
cmp "$work/ores.scp" "$data/ores_default.scp" || fail "the saved ores.scp differs from what the Linux build saves"
echo "ok: the window saved the ore script byte for byte"
click "$editor" frmOres cmdFinish
menu=$(window "Kestrith 1.0" "$editor") || fail "no main menu after Finish"
click "$menu" frmChoice cmdQuit
status=0
wait "$app" || status=$?
app=
[ "$status" = 0 ] || fail "kestrith.exe ended with status $status after Quit"
echo "ok: Quit ended kestrith.exe with status 0"
