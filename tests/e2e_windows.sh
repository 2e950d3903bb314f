#!/usr/bin/env bash
# End to end on Windows: the zip unpacked into a new Wine prefix, as a user
# would run it. The console program's commands (run directly and through
# cmd.exe, with its redirection and exit status) print byte for byte what the
# Linux build prints; the window program on Xvfb opens the main menu, and
# Ores -> Generate Script -> Save writes the bytes the Linux build saves. A
# shard on a share (\\host\share) is hooked and checked as on Linux.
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

quit() { # MENU WHAT: "&Quit" on the main menu, and kestrith.exe ends with status 0
    local status=0
    click "$1" frmChoice cmdQuit
    wait "$app" || status=$?
    app=
    [ "$status" = 0 ] || fail "$2 ended with status $status after Quit"
}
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
    compare "check with --scripts but no file to check" check --scripts @SHARD@
    # A shard on a share, as \\host\share\...: Wine maps such a path to the
    # prefix's dosdevices/unc/HOST/SHARE. The metal is written, hooked and
    # checked there as on Linux, and the two shards end the same.
    mkdir -p "$WINEPREFIX/dosdevices/unc/localhost" "$work/unc"
    ln -s "$work/unc" "$WINEPREFIX/dosdevices/unc/localhost/share"
    cp -r "$stock" "$work/unc/scripts" && cp -r "$stock" "$work/linux-shard"
    chmod -R u+w "$work/unc/scripts" "$work/linux-shard"
    unc='\\localhost\share\scripts'
    "$linux/kestrith" generate metal --name Starfire --like Golden --scripts "$work/linux-shard" \
        -o "$work/linux-shard/custom/starfire.scp" --hook >/dev/null 2>&1 || fail "the Linux build could not hook Starfire"
    (cd "$program" && "$wine" kestrith.com generate metal --name Starfire --like Golden --scripts "$unc" \
        -o "$unc\\custom\\starfire.scp" --hook >"$work/windows.out" 2>"$work/windows.err") \
        || fail "hooking into $unc failed: $(head -c 500 "$work/windows.err")"
    grep -qF "written: custom\\starfire.scp" "$work/windows.err" || fail "the hook on $unc did not say what it wrote: $(head -c 500 "$work/windows.err")"
    diff -r "$work/linux-shard" "$work/unc/scripts" >"$work/unc.diff" \
        || fail "the shard hooked on $unc differs from the one hooked on Linux: $(head -n 20 "$work/unc.diff")"
    echo "ok: generate --hook on a shard at $unc writes what Linux writes"
    status=0 linux_status=0
    (cd "$program" && "$wine" kestrith.com check --scripts "$unc" "$unc\\custom\\starfire.scp" >"$work/windows.out") || status=$?
    "$linux/kestrith" check --scripts "$work/linux-shard" "$work/linux-shard/custom/starfire.scp" >"$work/linux.out" \
        || linux_status=$?
    [ "$status" = "$linux_status" ] || fail "check on $unc: status $status on Windows, $linux_status on Linux"
    [ "$(sed 's/^[^:]*://' "$work/linux.out")" = "$(tr -d '\r' <"$work/windows.out" | sed 's/^[^:]*://')" ] \
        || fail "check on $unc found other things than on Linux: $(head -c 500 "$work/windows.out")"
    grep -qF "$unc\\custom\\starfire.scp:" "$work/windows.out" || fail "check on $unc does not name the file by its share path"
    echo "ok: check on $unc finds what it finds on Linux, named by the share path"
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
quit "$menu" kestrith.exe
echo "ok: Quit ended kestrith.exe with status 0"

# kestrith.exe FILE, as "Open with" starts it: the file in the script window
# beside the main menu, saved back byte for byte with no question, and Quit
# asks nothing of it.
cp "$data/bows_bow_yes.scp" "$work/opened.scp"
(cd "$work" && exec "$wine" "$program/kestrith.exe" "Z:${work//\//\\}\\opened.scp" >"$work/kestrith.log" 2>&1) &
app=$!
code=$(window "Kestrith 1.0 Code Window") || fail "kestrith.exe FILE showed no script window ($(head -c 500 "$work/kestrith.log"))"
click "$code" frmCode cmdSave
box=$(window "Great!") || fail "no success box after saving the opened file"
xdotool windowfocus --sync "$box" key Return
cmp "$work/opened.scp" "$data/bows_bow_yes.scp" || fail "the opened file changed when saved unchanged"
menu=$(window "Kestrith 1.0") || fail "kestrith.exe FILE showed no main menu"
quit "$menu" "kestrith.exe FILE"
echo "ok: kestrith.exe FILE opened the file, saved it back byte for byte, and Quit asked nothing"
