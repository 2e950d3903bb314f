#!/usr/bin/env bash
# Kestrith as the system sees it. Installs into a temporary prefix and checks
# the files against the list below, validates the desktop entry and the
# AppStream metainfo with the real validators (any warning fails), compares the
# hand-drawn SVG icon with the drawing the windows use, runs the command line
# without a display, and builds the .deb with CPack and inspects it. As root,
# when no kestrith package is installed, it also installs the .deb with
# apt-get, starts the program from its menu entry under Xvfb, and purges it.
# HARDENED says which of Debian's hardening flags the build has: all (yes),
# all but _FORTIFY_SOURCE (unfortified), or none (no).
#   desktop.sh CMAKE CPACK BUILD_DIR SOURCE_DIR ICONTOOL APP_ID VERSION SYSTEM(yes|no)
#              HARDENED(yes|unfortified|no)
set -euo pipefail
cmake=$1 cpack=$2 build=$(realpath "$3") source=$(realpath "$4") icontool=$(realpath "$5")
id=$6 version=$7 system=$8 hardened=$9

for tool in desktop-file-validate update-desktop-database update-mime-database appstreamcli dpkg-deb dpkg-shlibdeps \
    file rsvg-convert nm objdump; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done

work=$(mktemp -d)
xvfb= app= installed=
cleanup() {
    [ -n "$app" ] && kill "$app" 2>/dev/null || true
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
    [ -n "$installed" ] && purge_package >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT
cd "$work"
ulimit -c 0

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
check() { # DESCRIPTION COMMAND...: runs the command, fails with its output
    local out
    if out=$("${@:2}" 2>&1); then echo "ok: $1"; else fail "$1"; printf '%s\n' "$out" | sed 's/^/    /'; fi
}

# Everything an install puts down, relative to the prefix.
sizes=(16 32 48 64 128 256)
expected=(
    bin/kestrith
    share/applications/$id.desktop
    share/doc/kestrith/changelog.gz
    share/doc/kestrith/copyright
    share/icons/hicolor/scalable/apps/$id.svg
    share/man/man1/kestrith.1.gz
    share/metainfo/$id.metainfo.xml
    share/mime/packages/kestrith.xml
)
for s in "${sizes[@]}"; do expected+=("share/icons/hicolor/${s}x$s/apps/$id.png"); done
printf '%s\n' "${expected[@]}" | sort >expected.txt

same_list() { # WANT GOT
    diff -u "$1" "$2" >/dev/null && return 0
    diff -u "$1" "$2" | tail -n +3
    return 1
}

echo "== cmake --install into a temporary prefix"
prefix=$work/prefix
"$cmake" --install "$build" --prefix "$prefix" >install.log 2>&1 || { cat install.log; fail "cmake --install"; exit 1; }
(cd "$prefix" && find . ! -type d | sed 's|^\./||' | sort) >installed.txt
check "cmake --install says nothing of a warning" sh -c '! grep -i -B2 -A8 "warning" install.log'
check "installed files are exactly the expected ones" same_list expected.txt installed.txt
modes() {
    local wrong=0 f want
    for f in "${expected[@]}"; do
        [ -e "$prefix/$f" ] || continue
        want=644; [ "$f" = bin/kestrith ] && want=755
        [ "$(stat -c %a "$prefix/$f")" = "$want" ] || { echo "$f: mode $(stat -c %a "$prefix/$f"), want $want"; wrong=1; }
    done
    return $wrong
}
check "file modes: 755 for the program, 644 for the rest" modes
png_sizes() {
    local wrong=0 s f
    for s in "${sizes[@]}"; do
        f=$prefix/share/icons/hicolor/${s}x$s/apps/$id.png
        file -b "$f" | grep -q "^PNG image data, $s x $s, " || { echo "$f: $(file -b "$f")"; wrong=1; }
    done
    return $wrong
}
check "each hicolor folder holds a PNG of its own size" png_sizes
licence() { grep -q "^License: Expat$" "$1" && grep -q "Copyright (c) 2026 The Kestrith developers" "$1" \
    && grep -q "Permission is hereby granted" "$1"; }
check "the copyright file carries the MIT licence" licence "$prefix/share/doc/kestrith/copyright"

echo "== desktop entry and metainfo"
desktop=$prefix/share/applications/$id.desktop
metainfo=$prefix/share/metainfo/$id.metainfo.xml
silent() { local out; out=$("$@" 2>&1) || { printf '%s\n' "$out"; return 1; }; [ -z "$out" ] || { printf '%s\n' "$out"; return 1; }; }
check "desktop-file-validate: no error, warning or hint" silent desktop-file-validate "$desktop"
key() { sed -n "s/^$1=//p" "$desktop"; }
entry() {
    [ "$(key Icon)" = "$id" ] || { echo "Icon=$(key Icon)"; return 1; }
    # The file a file manager opens with it is the program's one argument.
    [ "$(key Exec)" = "kestrith %f" ] || { echo "Exec=$(key Exec)"; return 1; }
    [ -x "$prefix/bin/kestrith" ] || { echo "kestrith is not an installed program"; return 1; }
    [ "$(key Terminal)" = false ] && [ -n "$(key Comment)" ] && [ -n "$(key Keywords)" ]
}
check "the entry runs the installed program with the file and shows the installed icon" entry
# The .scp type as the system's own tools build their databases from the
# installed files, beside the shared database's types (for text/plain), and
# as GIO then answers a file manager: a script's type, and Kestrith the
# program for it.
mimetype() {
    local data=$work/xdg out
    rm -rf "$data" && mkdir -p "$data/mime/packages" "$data/applications" "$work/xdg-home"
    cp "$prefix/share/mime/packages/kestrith.xml" "$data/mime/packages/"
    [ -f /usr/share/mime/packages/freedesktop.org.xml ] && cp /usr/share/mime/packages/freedesktop.org.xml "$data/mime/packages/"
    cp "$desktop" "$data/applications/"
    gio_env() { env XDG_DATA_HOME="$work/xdg-home" XDG_DATA_DIRS="$data" PATH="$prefix/bin:$PATH" "$@"; }
    silent gio_env update-mime-database "$data/mime" || return 1
    silent update-desktop-database "$data/applications" || return 1
    grep -qx '50:text/x-sphere-script:\*\.scp' "$data/mime/globs2" || { grep -i scp "$data/mime/globs2"; return 1; }
    [ "$(grep -c ':\*\.scp$' "$data/mime/globs2")" = 1 ] || { echo "another type claims *.scp"; return 1; }
    grep -qx 'text/x-sphere-script text/plain' "$data/mime/subclasses" || { echo "not a kind of text/plain"; return 1; }
    grep -qx "text/x-sphere-script=$id.desktop;" "$data/applications/mimeinfo.cache" \
        || { echo "the entry is not listed for the type:"; cat "$data/applications/mimeinfo.cache"; return 1; }
    command -v gio >/dev/null || return 0
    printf '[ITEMDEF i_fire]\r\nNAME=fire\r\n' >"$work/fire.scp"
    out=$(gio_env gio info -a standard::content-type "$work/fire.scp")
    [[ $out == *"standard::content-type: text/x-sphere-script"* ]] || { printf '%s\n' "$out"; return 1; }
    out=$(gio_env gio mime text/x-sphere-script)
    [[ $out == *"Registered applications:"*"$id.desktop"* ]] || { printf '%s\n' "$out"; return 1; }
}
command -v gio >/dev/null || echo "SKIP: GIO's answer for a .scp file needs gio"
check "*.scp is text/x-sphere-script, a kind of text/plain, and the entry opens it (update-mime-database, gio)" mimetype
# The component id has a capital letter, as desktop ids conventionally do;
# AppStream's pedantic list notes that and nothing else may appear.
appstream() {
    local out status=0
    out=$(appstreamcli validate --no-net --pedantic "$metainfo" 2>&1) || status=$?
    if [ $status -ne 0 ] || printf '%s\n' "$out" | grep -E '^[EWIP]: ' | grep -qv ' cid-contains-uppercase-letter '; then
        printf '%s\n' "$out"; return 1
    fi
}
check "appstreamcli validate --no-net --pedantic: no issue but the id's capital" appstream
tag() { sed -n "s|.*<$1[^>]*>\([^<]*\)</$1>.*|\1|p" "$metainfo"; }
metadata() {
    [ "$(tag id)" = "$id" ] || { echo "id $(tag id)"; return 1; }
    [ "$(tag launchable)" = "$id.desktop" ] || { echo "launchable $(tag launchable)"; return 1; }
    [ -x "$prefix/bin/$(tag binary)" ] || { echo "binary $(tag binary) is not installed"; return 1; }
    [ "$(tag project_license)" = MIT ] || { echo "licence $(tag project_license)"; return 1; }
    local newest
    newest=$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' "$metainfo" | head -n 1)
    [ "$newest" = "$version" ] || { echo "newest release $newest, program $version"; return 1; }
}
check "metainfo: id, launchable, binary, licence and newest release match the install" metadata
shots() {
    local url missing=0
    for url in $(tag image); do
        case $url in
        https://github.com/kestrith/kestrith/raw/main/*) [ -f "$source/${url#*/raw/main/}" ] || { echo "$url: no such file"; missing=1; } ;;
        *) echo "$url: not a file of the repository"; missing=1 ;;
        esac
    done
    [ -n "$(tag image)" ] && return $missing
}
check "every screenshot is a picture in the repository" shots

echo "== the SVG icon against the drawing"
svg() {
    local s
    for s in 256 64; do
        rsvg-convert -w $s -h $s "$prefix/share/icons/hicolor/scalable/apps/$id.svg" -o svg$s.png
        "$icontool" compare svg$s.png || return 1
    done
}
check "the SVG, rendered at 256 and 64 px, matches the drawing away from its edges" svg

echo "== command line without a display"
run() { # STDOUT STDERR ARGS...: the program with no display; prints its status
    local out=$1 err=$2 status=0
    shift 2
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$@" >"$out" 2>"$err" || status=$?
    echo $status
}
kestrith=$prefix/bin/kestrith
cmdline() {
    local status
    status=$(run out err "$kestrith" --help)
    [ "$status" = 0 ] && [ ! -s err ] && grep -q "^Usage: .*kestrith \[options\]" out && grep -q -- "--version" out \
        && grep -q -- "--server" out || { echo "--help: status $status"; cat out err; return 1; }
    for option in --version -v; do
        status=$(run out err "$kestrith" $option)
        [ "$status" = 0 ] && [ ! -s err ] && [ "$(cat out)" = "kestrith $version" ] \
            || { echo "$option: status $status"; cat out err; return 1; }
    done
    status=$(run out err "$kestrith" --no-such-option)
    [ "$status" = 2 ] && [ ! -s out ] && [ "$(wc -l <err)" = 1 ] && grep -q "^kestrith: .*no-such-option" err \
        || { echo "unknown option: status $status"; cat out err; return 1; }
}
check "--help and --version print and end with 0, an unknown option ends with 2" cmdline
nodisplay() {
    local status n=90
    while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
    for display in "" ":$n"; do
        status=$(run out err ${display:+DISPLAY=$display} "$kestrith")
        [ "$status" = 1 ] && [ ! -s out ] && [ "$(wc -l <err)" = 1 ] && grep -q "^kestrith: .*display" err \
            && ! grep -qi "reinstall" err && ! ls core* >/dev/null 2>&1 \
            || { echo "DISPLAY=$display: status $status"; cat out err; return 1; }
    done
}
check "no display, or one that cannot be opened: one line, status 1" nodisplay

echo "== cpack -G DEB"
arch=$(dpkg --print-architecture)
deb=$work/package/kestrith_${version}_$arch.deb
"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work/package" >cpack.log 2>&1 || { cat cpack.log; fail "cpack"; exit 1; }
debs=$(cd package && ls ./*.deb)
check "cpack says nothing of a warning" sh -c '! grep -i -B2 -A8 "warning" cpack.log'
check "cpack made one package, kestrith_${version}_$arch.deb" test "$debs" = "./$(basename "$deb")"
[ -f "$deb" ] || { echo "$failures check(s) failed"; exit 1; }
dpkg-deb -c "$deb" >contents.txt
awk '$1 !~ /^d/ { sub(/^\.\/usr\//, "", $6); print $6 }' contents.txt | sort >packaged.txt
check "dpkg-deb -c lists exactly the installed files, under /usr" same_list expected.txt packaged.txt
check "every file in the package belongs to root" test -z "$(awk '$2 != "root/root"' contents.txt)"
field() { dpkg-deb -f "$deb" "$1"; }
control() {
    [ "$(field Package)" = kestrith ] && [ "$(field Version)" = "$version" ] && [ "$(field Architecture)" = "$arch" ] \
        && [ -n "$(field Maintainer)" ] && [ "$(field Section)" = utils ] && [ -n "$(field Homepage)" ] \
        && [ "$(dpkg-deb -f "$deb" Description | wc -l)" -ge 2 ] || { dpkg-deb -I "$deb"; return 1; }
    # Depends comes from dpkg-shlibdeps: the C library and Qt's widgets,
    # never a development package.
    local depends
    depends=$(field Depends)
    [[ $depends == *"libc6 (>="* && $depends == *libqt6widgets6* && $depends != *-dev* ]] \
        || { echo "Depends: $depends"; return 1; }
    # The font every layout was measured with.
    [ "$(field Recommends)" = fonts-dejavu-core ] || { echo "Recommends: $(field Recommends)"; return 1; }
}
check "dpkg-deb -I: name, version, maintainer, section utils, homepage, description, Depends from shlibdeps, Recommends the font" control
dpkg-deb -x "$deb" unpacked
same_files() {
    local f differ=0
    for f in "${expected[@]}"; do
        [ "$f" = bin/kestrith ] && continue # stripped in the package
        cmp -s "$prefix/$f" "unpacked/usr/$f" || { echo "$f differs"; differ=1; }
    done
    file -b unpacked/usr/bin/kestrith | grep -q "ELF .*, stripped" || { echo "bin/kestrith: $(file -b unpacked/usr/bin/kestrith)"; differ=1; }
    return $differ
}
check "the packaged files equal the installed ones; the program is stripped" same_files
# Of lintian's informational tags only the hardening ones and a section a
# stripped program should not carry fail; the rest (a spelling it suspects
# in the design's own texts) are left alone.
unwanted='^[EW]: |^[IP]: [^ ]+: (hardening-|binary-has-unneeded-section)' ignored='^$'
case $hardened in
unfortified) ignored=' hardening-no-fortify-functions '
    echo "SKIP: lintian's fortify check: this build is not optimised or has the sanitizers" ;;
no) ignored=' hardening-'
    echo "SKIP: lintian's hardening checks: this build is made without the hardening flags" ;;
esac
if command -v lintian >/dev/null; then
    lint() {
        local out status=0
        out=$(lintian --display-info "$deb" 2>&1) || status=$?
        printf '%s\n' "$out" | grep -Ev "$ignored" | grep -E "$unwanted" && return 1
        [ $status = 0 ] || { printf '%s\n' "$out"; return 1; }
    }
    check "lintian: no error, warning, hardening tag or unneeded section" lint
else
    echo "SKIP: lintian is not installed"
fi
# What lintian cannot see: the stack protector and the branch protection
# (the system's start files keep the latter out of the program's notes).
protected() {
    local program=$prefix/bin/kestrith first
    # Read whole, not through grep -q or an awk that stops early: the writer
    # then dies of a broken pipe, which pipefail reports as a failure.
    grep -q ' U __stack_chk_fail' <<<"$(nm -D "$program")" \
        || { echo "no stack protector: __stack_chk_fail is not called"; return 1; }
    [ "$arch" = amd64 ] || return 0
    first=$(objdump -d --no-show-raw-insn "$program" | awk '/^[0-9a-f]+ <main>:$/ { getline; print $2; found = 1 } found { next }')
    [ "$first" = endbr64 ] || { echo "main begins with '$first', not endbr64 (-fcf-protection)"; return 1; }
}
if [ "$hardened" = no ]; then
    echo "SKIP: the stack and branch protection: this build is made without the hardening flags"
else
    check "the program has the stack protector and, on amd64, branch protection" protected
fi

echo "== apt-get install ./$(basename "$deb"), the menu entry, apt-get purge"
purge_package() { DEBIAN_FRONTEND=noninteractive apt-get purge -y -o DPkg::Lock::Timeout=300 kestrith; }
system_test() {
    local status out
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends -o DPkg::Lock::Timeout=300 "$deb" >apt.log 2>&1 \
        || { cat apt.log; fail "apt-get install"; return; }
    installed=yes
    (dpkg-query -L kestrith | while read -r f; do [ -d "$f" ] || echo "${f#/usr/}"; done | sort) >dpkg-list.txt
    check "dpkg knows exactly the expected files" same_list expected.txt dpkg-list.txt
    check "kestrith on PATH is /usr/bin/kestrith" test "$(command -v kestrith)" = /usr/bin/kestrith
    status=$(run out err kestrith --version)
    check "kestrith --version from PATH, no display" test "$status:$(cat out)" = "0:kestrith $version"
    # dpkg's trigger for share/mime/packages rebuilt the system's database.
    system_mime() { grep -qx '[0-9]*:text/x-sphere-script:\*\.scp' /usr/share/mime/globs2; }
    if command -v update-mime-database >/dev/null; then
        check "the system's MIME database knows *.scp once installed" system_mime
    fi
    if command -v gio >/dev/null && command -v Xvfb >/dev/null && command -v xdotool >/dev/null && command -v xdpyinfo >/dev/null; then
        . "$source/tools/xdrive.sh"
        start_xvfb || fail "Xvfb did not start"
        (
            # Its settings go to a home of its own, not the user's. A session
            # bus address that leads nowhere keeps D-Bus from starting a bus
            # for the display that would outlive the test.
            export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_RUNTIME_DIR=$work/runtime
            export DBUS_SESSION_BUS_ADDRESS=unix:path=$work/no-bus
            unset WAYLAND_DISPLAY QT_QPA_PLATFORM
            mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
            gio launch "/usr/share/applications/$id.desktop" >launch.log 2>&1 || { cat launch.log; exit 1; }
            wid=$(timeout 20 xdotool search --sync --onlyvisible --class '^Kestrith$' | head -n 1) || true
            [ -n "$wid" ] || { echo "no window of class Kestrith appeared"; exit 1; }
            pid=$(xdotool getwindowpid "$wid") || { echo "window $wid has no process id"; exit 1; }
            echo "$pid" >app.pid
            exe=$(readlink "/proc/$pid/exe") || true
            [ "$exe" = /usr/bin/kestrith ] || { echo "the window belongs to '$exe'"; exit 1; }
        ) >launch.out 2>&1 && launched=0 || launched=1
        app=$(cat app.pid 2>/dev/null || true)
        check "the menu entry (gio launch) opens a window of /usr/bin/kestrith" sh -c "cat launch.out; exit $launched"
        if [ -n "$app" ]; then
            kill "$app" 2>/dev/null || true
            for _ in $(seq 50); do [ -e "/proc/$app" ] || break; sleep 0.1; done
        fi
        kill "$xvfb" 2>/dev/null || true
        wait "$xvfb" 2>/dev/null || true
        app= xvfb=
    else
        echo "SKIP: starting from the menu entry needs gio, Xvfb, xdotool and xdpyinfo"
    fi
    out=$(purge_package 2>&1) || { printf '%s\n' "$out"; fail "apt-get purge"; return; }
    installed=
    check "after apt-get purge dpkg no longer knows kestrith" \
        sh -c '! dpkg-query -W -f="\${Status}\n" kestrith 2>/dev/null | grep -q .'
    leftovers() {
        local f left=0
        for f in "${expected[@]}" share/doc/kestrith; do [ -e "/usr/$f" ] && { echo "/usr/$f is left"; left=1; }; done
        return $left
    }
    check "after apt-get purge none of its files is left" leftovers
    if command -v update-mime-database >/dev/null; then
        check "after apt-get purge the system's MIME database no longer knows *.scp" sh -c "! grep -q ':text/x-sphere-script:' /usr/share/mime/globs2"
    fi
}
if [ "$system" != yes ]; then
    echo "SKIP: this build is not one to install on the system"
elif [ "$(id -u)" -ne 0 ] || ! command -v apt-get >/dev/null; then
    echo "SKIP: installing the package needs root and apt-get"
else
    # One package test on the machine at a time; another kestrith package
    # (the user's own, say) is never replaced or removed.
    exec 9>/run/lock/kestrith-package-test
    flock -w 600 9
    if dpkg-query -W -f='${Status}\n' kestrith 2>/dev/null | grep -q .; then
        echo "SKIP: a kestrith package is already known to dpkg ($(dpkg-query -W -f='${Status}' kestrith))"
    else
        system_test
    fi
fi

[ "$failures" = 0 ] || { echo "$failures check(s) failed"; exit 1; }
echo "all checks passed"
