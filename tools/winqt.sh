#!/usr/bin/env bash
# Cross-builds the part of Qt that Kestrith uses (Core, Gui, Widgets, Test;
# the windows, offscreen and minimal platform plugins and the windowsvista
# style) for 64-bit Windows, from Debian's own qt6-base source of the same
# version as the host Qt, and prints the folder it was installed into.
#
# The build goes into a cache outside the checkout, named after the Qt version
# and this script's and the toolchain file's contents: a second run finds it
# and returns at once. Runs at the same time wait for each other.
#
# Needs the packages tools/windows.sh installs. KESTRITH_JOBS sets the
# build's parallelism (the number of processors by default).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
toolchain=$root/cmake/mingw-w64.cmake

version=$(dpkg-query -W -f='${Version}' qt6-base-dev)
key=$(cat "$0" "$toolchain" | sha256sum | cut -c1-12)
cache=${XDG_CACHE_HOME:-$HOME/.cache}/kestrith
qt=$cache/qt-win64-${version//[^A-Za-z0-9.]/_}-$key
jobs=${KESTRITH_JOBS:-$(nproc)}

mkdir -p "$cache"
exec 9>"$qt.lock"
flock 9
if [ -f "$qt/.complete" ]; then
    echo "$qt"
    exit 0
fi

work=$(mktemp -d "$cache/qt-build.XXXXXX")
trap 'rm -rf "$work"' EXIT
log=$work/log.txt
fail() { # MESSAGE
    echo "winqt.sh: $1 (the last lines of $log follow)" >&2
    tail -n 40 "$log" >&2
    cp "$log" "$cache/qt-build-failed.log" 2>/dev/null && echo "winqt.sh: the whole log is in $cache/qt-build-failed.log" >&2
    exit 1
}

# Debian's source package, through an apt configuration of its own: the
# system's sources, lists and caches are left as they are.
echo "Fetching Debian's qt6-base $version source" >&2
mkdir -p "$work/apt/lists/partial" "$work/apt/parts" "$work/apt/cache/archives/partial" "$work/src"
. /etc/os-release
echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian $VERSION_CODENAME main" \
    >"$work/apt/sources.list"
apt_own=(apt-get -o Dir::Etc::SourceList="$work/apt/sources.list" -o Dir::Etc::SourceParts="$work/apt/parts"
    -o Dir::State::Lists="$work/apt/lists" -o Dir::Cache="$work/apt/cache" -o APT::Sandbox::User="$(id -un)")
"${apt_own[@]}" update >>"$log" 2>&1 || fail "apt-get update with the deb-src entry failed"
(cd "$work/src" && "${apt_own[@]}" source "qt6-base=$version") >>"$log" 2>&1 \
    || fail "apt-get source qt6-base=$version failed"
src=$(find "$work/src" -mindepth 1 -maxdepth 1 -type d -name 'qt6-base-*' | head -n 1)
[ -n "$src" ] || fail "the qt6-base source was not unpacked"

# Debian's tarball lacks wintab (its licence): no tablet events. Debian's
# cross patch turns androiddeployqt on. The third-party libraries are Qt's
# own copies: the MinGW sysroot has none of them. The windows platform plugin
# does not build without OpenGL (it loads opengl32.dll only when asked).
# PCRE2 without its JIT: with it, every thread that matches a regular
# expression gets a thread_local JIT stack, and MinGW's runtime frees a
# thread's thread_local storage before it runs their destructors (winpthreads
# calls key destructors oldest first, and emulated TLS's key is the oldest),
# so that destructor reads freed memory as each worker thread ends. When it
# faults, the exception is swallowed in the thread's exit, winpthreads' key
# lock stays held, and the process hangs in its exit.
echo "Configuring Qt for Windows" >&2
install=$qt
rm -rf "$qt"
cmake -G Ninja -S "$src" -B "$work/build" \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$install" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DBUILD_SHARED_LIBS=ON -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
    -DFEATURE_tabletevent=OFF -DFEATURE_androiddeployqt=OFF \
    -DFEATURE_network=OFF -DFEATURE_sql=OFF -DFEATURE_xml=OFF -DFEATURE_printsupport=OFF \
    -DFEATURE_concurrent=OFF -DFEATURE_dbus=OFF \
    -DFEATURE_zstd=OFF \
    -DFEATURE_system_zlib=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF \
    -DFEATURE_system_freetype=OFF -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_pcre2=OFF \
    -DFEATURE_system_doubleconversion=OFF \
    -DCMAKE_C_FLAGS=-DPCRE2_DISABLE_JIT \
    >>"$log" 2>&1 || fail "configuring Qt failed"
echo "Building Qt for Windows ($jobs jobs; minutes)" >&2
cmake --build "$work/build" --parallel "$jobs" >>"$log" 2>&1 || fail "building Qt failed"
cmake --install "$work/build" >>"$log" 2>&1 || fail "installing Qt failed"

# What the packages need besides: Qt's licences and where its source came from.
cp -r "$src/LICENSES" "$install/licenses"
cat >"$install/source.txt" <<SOURCE
Qt $version for Windows was built from Debian's qt6-base source package,
version $version, with Debian's patches applied. To get that exact source:

    apt-get source qt6-base=$version

on Debian 12, or download qt6-base_$version.dsc and the files it names from
https://snapshot.debian.org/package/qt6-base/$version/
SOURCE
touch "$qt/.complete"
echo "$qt"
