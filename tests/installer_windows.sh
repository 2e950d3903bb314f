#!/usr/bin/env bash
# The installer in a new Wine prefix, for all users (Wine's user is an
# administrator) and for the current user alone: /S installs silently, the
# installed program answers --version, the Start menu and "Apps & features"
# have their entries, and the uninstaller's /S leaves the prefix's files and
# registry as they were before.
#   installer_windows.sh SETUP_EXE VERSION
set -euo pipefail
setup=$(realpath "$1") version=$2
wine=/usr/lib/wine/wine64

fail() { echo "FAIL: $*"; exit 1; }
[ -x "$wine" ] || { echo "SKIP: $wine is not installed (wine64)"; exit 77; }
[ -f "$setup" ] || fail "$setup is missing: make it first (cpack in the Windows build; tools/windows.sh does)"

work=$(mktemp -d)
cleanup() {
    WINEPREFIX=$work/wine wineserver -k 2>/dev/null || true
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

    uninstaller=$(value "$hive" QuietUninstallString)
    [ -n "$uninstaller" ] || fail "$option: the entry has no quiet uninstaller"
    # The uninstaller copies itself away and ends at once: wineserver -w
    # (in snapshot) waits for the copy.
    eval "args=($uninstaller)"
    "$wine" "${args[@]}" || fail "$option: the uninstaller ended with status $?"
    snapshot "$work/after"
    # (Wine drops keys of its own meanwhile: only what is new counts.)
    LC_ALL=C comm -13 "$work/before" "$work/after" >"$work/left"
    [ ! -s "$work/left" ] || fail "$option: the uninstaller left these behind:
$(head -n 20 "$work/left")"
    echo "ok: $option uninstalls without a trace"
done
