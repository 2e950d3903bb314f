#!/usr/bin/env bash
# Runs a Windows program under Wine: the Windows build's
# CMAKE_CROSSCOMPILING_EMULATOR, so CTest runs every test program through it.
# The Wine prefix (KESTRITH_WINEPREFIX) and its home are the build's own, made
# on first use; nothing of the user's Wine or home is touched. Wine passes a
# QT_ variable on only as WINEQT_, so each is renamed; QtTest then logs to
# standard error as on Linux instead of to the debugger.
set -euo pipefail
prefix=${KESTRITH_WINEPREFIX:?"wine.sh: KESTRITH_WINEPREFIX names no Wine prefix"}
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || { echo "wine.sh: $wine is missing (install wine64)" >&2; exit 1; }

export WINEPREFIX=$prefix HOME=$prefix.home WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
mkdir -p "$HOME"
if [ ! -f "$prefix/.ready" ]; then
    exec 9>"$prefix.lock"
    flock 9
    if [ ! -f "$prefix/.ready" ]; then
        rm -rf "$prefix"
        # (The lock's descriptor is not handed to the wineserver it starts.)
        "$wine" wineboot -i >/dev/null 2>&1 9>&- || { echo "wine.sh: wineboot -i failed for $prefix" >&2; exit 1; }
        # wineboot returns before the registry is written.
        wineserver -w 9>&-
        touch "$prefix/.ready"
    fi
    exec 9>&-
fi

# The DLLs: Qt's (with QtTest), and the MinGW runtime beside the program.
path=
for folder in ${KESTRITH_WINEPATH:-}; do
    path+="Z:${folder//\//\\};"
done
export WINEPATH=${path%;}
while IFS='=' read -r name _; do
    [[ $name == QT_* ]] && export "WINE$name=${!name}"
done < <(env)
export WINEQT_FORCE_STDERR_LOGGING=1
exec "$wine" "$@"
