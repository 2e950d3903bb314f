#!/usr/bin/env bash
# The installer in a new Wine prefix, for all users (Wine's user is an
# administrator) and for the current user alone: /S installs silently, the
# installed program answers --version, the Start menu and "Apps & features"
# have their entries, .scp files list Kestrith to open them, and the
# uninstaller's /S leaves the prefix's files and registry as they were
# before. Then "Open with" beside another program's .scp, left out with
# /NoOpenWith, and (on Xvfb) a .scp file started through the association.
#   installer_windows.sh SETUP_EXE VERSION
set -euo pipefail
setup=$(realpath "$1") version=$2
wine=/usr/lib/wine/wine64

fail() { echo "FAIL: $*"; exit 1; }
[ -x "$wine" ] || { echo "SKIP: $wine is not installed (wine64)"; exit 77; }
[ -f "$setup" ] || fail "$setup is missing: make it first (cpack in the Windows build; tools/windows.sh does)"

work=$(mktemp -d)
xvfb=
cleanup() {
    WINEPREFIX=$work/wine wineserver -k 2>/dev/null || true
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
export WINEPREFIX=$work/wine HOME=$work/home WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset WINEPATH DISPLAY
mkdir -p "$HOME"
"$wine" wineboot -i >/dev/null 2>&1 || fail "wineboot -i failed"
wineserver -w

uninstall_key='Software\Microsoft\Windows\CurrentVersion\Uninstall\Kestrith'
value() { # HIVE NAME: a value of the uninstall entry, or nothing
    "$wine" reg query "$1\\$uninstall_key" /v "$2" 2>/dev/null | tr -d '\r' |
        sed -n "s/^ *$2 *REG_[A-Z_]* *//p"
}
regdefault() { # KEY: its default value, or nothing
    "$wine" reg query "$1" /ve 2>/dev/null | tr -d '\r' | sed -n 's/^ *(Default) *REG_[A-Z_]* *//p'
}
has() { # KEY NAME: whether the key holds the value
    "$wine" reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' | grep -qF "    $2    "
}
# What the installer's "Open with" wrote under HIVE for the program in DIR.
opens_with() { # HIVE DIR
    local classes="$1\\Software\\Classes" command
    command=$(regdefault "$classes\\Kestrith.Script\\shell\\open\\command")
    [ "$command" = "\"$2\\kestrith.exe\" \"%1\"" ] || { echo "the open command is '$command'"; return 1; }
    [ -f "$("$wine" winepath -u "$2\\kestrith.exe" 2>/dev/null | tr -d '\r')" ] || { echo "$2\\kestrith.exe is missing"; return 1; }
    has "$classes\\.scp\\OpenWithProgids" Kestrith.Script || { echo ".scp's OpenWithProgids lacks Kestrith.Script"; return 1; }
    has "$classes\\Applications\\kestrith.exe\\SupportedTypes" .scp || { echo "kestrith.exe's SupportedTypes lack .scp"; return 1; }
}
uninstall() { # OPTION HIVE
    local uninstaller
    uninstaller=$(value "$2" QuietUninstallString)
    [ -n "$uninstaller" ] || fail "$1: the entry has no quiet uninstaller"
    # The uninstaller copies itself away and ends at once: wineserver -w
    # waits for the copy.
    eval "args=($uninstaller)"
    "$wine" "${args[@]}" || fail "$1: the uninstaller ended with status $?"
    wineserver -w
}

# The prefix's files and registry, but for what Wine itself changes as it runs.
snapshot() { # FILE
    wineserver -w
    (cd "$WINEPREFIX" && find drive_c -path '*/Temp' -prune -o -print
        grep -h '^\[' system.reg user.reg | sed 's/\] [0-9]*$/]/') | LC_ALL=C sort >"$1"
}

# MODE HIVE: the option that chooses it, and where its entry goes.
for mode in "/AllUsers HKLM" "/CurrentUser HKCU"; do
    read -r option hive <<<"$mode"
    snapshot "$work/before"
    "$wine" "$setup" /S "$option" || fail "$option: the installer ended with status $?"
    wineserver -w
    dir=$(value "$hive" InstallLocation)
    [ -n "$dir" ] || fail "$option: no \"Apps & features\" entry in $hive"
    [ "$(value "$hive" DisplayVersion)" = "$version" ] || fail "$option: the entry's version is not $version"
    [ -n "$(value "$hive" Publisher)" ] || fail "$option: the entry names no publisher"
    unix_dir=$("$wine" winepath -u "$dir" 2>/dev/null | tr -d '\r')
    case $hive in
    HKLM) [[ $unix_dir == */Program\ Files/Kestrith ]] || fail "$option: installed into $unix_dir" ;;
    HKCU) [[ $unix_dir == */AppData/Local/Programs/Kestrith ]] || fail "$option: installed into $unix_dir" ;;
    esac
    find "$WINEPREFIX/drive_c" -name Kestrith.lnk -path '*Start Menu/Programs*' | grep -q . \
        || fail "$option: no Start menu entry"
    answer=$("$wine" "$dir\\kestrith.com" --version | tr -d '\r') || fail "$option: the installed kestrith.com failed"
    [ "$answer" = "kestrith $version" ] || fail "$option: --version answered \"$answer\""
    echo "ok: $option installs into $dir and answers --version"
    why=$(opens_with "$hive" "$dir") || fail "$option: $why"
    # No program had .scp: Kestrith is the one it opens with.
    [ "$(regdefault "$hive\\Software\\Classes\\.scp")" = Kestrith.Script ] || fail "$option: .scp has no program"
    echo "ok: $option lists Kestrith for .scp files, \"$dir\\kestrith.exe\" \"%1\""

    uninstall "$option" "$hive"
    snapshot "$work/after"
    # (Wine drops keys of its own meanwhile: only what is new counts. Every
    # Windows user has Software\Classes; Wine makes it when first written.)
    LC_ALL=C comm -13 "$work/before" "$work/after" | grep -vxF '[Software\\Classes]' >"$work/left" || true
    [ ! -s "$work/left" ] || fail "$option: the uninstaller left these behind:
$(head -n 20 "$work/left")"
    echo "ok: $option uninstalls without a trace"
done

# Another program has .scp: it keeps it, and its entries stay as they were.
scp='HKCU\Software\Classes\.scp'
"$wine" reg add "$scp" /ve /d Other.Script /f >/dev/null 2>&1 || fail "could not give .scp to another program"
"$wine" reg add "$scp\OpenWithProgids" /v Other.Script /d "" /f >/dev/null 2>&1 || fail "could not list another program"
before=$("$wine" reg query "$scp" /s 2>/dev/null | tr -d '\r')
"$wine" "$setup" /S /CurrentUser || fail "beside another program: the installer ended with status $?"
wineserver -w
dir=$(value HKCU InstallLocation)
why=$(opens_with HKCU "$dir") || fail "beside another program: $why"
[ "$(regdefault "$scp")" = Other.Script ] || fail "the installer took .scp from the program that had it"
has "$scp\OpenWithProgids" Other.Script || fail "the installer dropped the other program from .scp's list"
uninstall /CurrentUser HKCU
[ "$("$wine" reg query "$scp" /s 2>/dev/null | tr -d '\r')" = "$before" ] || fail "the uninstaller changed another program's .scp:
$("$wine" reg query "$scp" /s 2>/dev/null | tr -d '\r')"
"$wine" reg delete "$scp" /f >/dev/null 2>&1
echo "ok: beside another program's .scp, Kestrith is listed, the default kept, and the uninstall leaves the rest"

# /NoOpenWith leaves the association alone.
"$wine" "$setup" /S /CurrentUser /NoOpenWith || fail "/NoOpenWith: the installer ended with status $?"
wineserver -w
! "$wine" reg query 'HKCU\Software\Classes\Kestrith.Script' >/dev/null 2>&1 && ! "$wine" reg query "$scp" >/dev/null 2>&1 \
    || fail "/NoOpenWith: the installer wrote the association"
uninstall /NoOpenWith HKCU
echo "ok: /NoOpenWith installs no association"

# A .scp file started as Explorer starts it (ShellExecute, through cmd.exe's
# start) opens in the installed kestrith.exe's script window. The Wine
# session so far had no display: it is ended first.
if command -v Xvfb >/dev/null && command -v xdotool >/dev/null && command -v xdpyinfo >/dev/null; then
    wineserver -k 2>/dev/null || true
    wineserver -w
    . "$(dirname "$0")/../tools/xdrive.sh"
    start_xvfb || fail "Xvfb did not start"
    # For all users: Wine's HKCR does not show a user's own classes.
    "$wine" "$setup" /S /AllUsers || fail "on Xvfb: the installer ended with status $?"
    wineserver -w
    printf '[ITEMDEF i_fire]\r\nNAME=fire\r\n' >"$work/fire.scp"
    "$wine" cmd /c start "" "Z:${work//\//\\}\\fire.scp" >"$work/start.log" 2>&1 \
        || fail "start fire.scp failed: $(head -c 500 "$work/start.log")"
    window "Kestrith 1.0 Code Window" >/dev/null || fail "start fire.scp opened no script window"
    window "Kestrith 1.0" >/dev/null || fail "start fire.scp showed no main menu"
    echo "ok: a .scp file started through the association opens in Kestrith's script window"
    wineserver -k 2>/dev/null || true
    wineserver -w
    uninstall "on Xvfb" HKLM
else
    echo "SKIP: starting a .scp file through the association needs Xvfb, xdotool and xdpyinfo"
fi
