#!/usr/bin/env bash
# The one command for Windows, on Debian: installs what the build needs,
# builds the Qt that Kestrith uses for Windows once (tools/winqt.sh; cached
# outside the checkout), builds Kestrith and its tests for 64-bit Windows in
# build-windows/ (the "windows" preset), and packs it:
#   build-windows/kestrith-1.0-win64.zip        unzip and run kestrith.exe
#   build-windows/kestrith-1.0-win64-setup.exe  the installer
# KESTRITH_JOBS sets the parallelism (the number of processors by default).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/tools/setup.sh"

windows_packages=(g++ cmake ninja-build qt6-base-dev dpkg-dev g++-mingw-w64-x86-64-posix
    gcc-mingw-w64-x86-64-posix mingw-w64-tools nsis)
need_packages "${windows_packages[@]}"
jobs=${KESTRITH_JOBS:-$(nproc)}

qt=$("$root/tools/winqt.sh")
echo "== Qt for Windows: $qt"

# The icon tool runs while building, so it is built for this machine.
host=$root/build-windows-host
cmake -S "$root" -B "$host" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$host" --target kestrith_icontool --parallel "$jobs" >/dev/null

echo "== Windows build"
cd "$root"
# A build folder set up with another Qt (a change to tools/winqt.sh builds a
# new one) is set up afresh: CMake keeps the Qt it found first.
fresh=()
if [ -f build-windows/CMakeCache.txt ] && ! grep -qxF "Qt6_DIR:PATH=$qt/lib/cmake/Qt6" build-windows/CMakeCache.txt; then
    fresh=(--fresh)
fi
KESTRITH_WIN_QT=$qt cmake --preset windows "${fresh[@]}" >/dev/null
cmake --build --preset windows --parallel "$jobs"
(cd build-windows && cpack -C Release >/dev/null)
for package in kestrith-1.0-win64.zip kestrith-1.0-win64-setup.exe; do
    [ -f "build-windows/$package" ] || { echo "windows.sh: cpack made no build-windows/$package" >&2; exit 1; }
    echo "build-windows/$package"
done
