#!/usr/bin/env bash
# The Windows stage: cross-builds the programs and the tests
# (scripts/build-windows.sh with the tests), runs the tests under Wine
# (through CMake's cross-compiling emulator) in a Wine prefix of their own,
# then runs vobix-export.exe under Wine and the Linux vobix-export on the same
# note files and compares: the same --json output (line ends aside), the
# same exit statuses and, byte for byte, the same .bmp and PNG files
# (tests/windows/compare_exports.sh); last it installs the viewer with its
# installer, starts it and uninstalls it (tests/windows/install_test.sh), and
# makes the Windows window's picture for the documents and checks that it
# shows its note (tests/docs/screenshots_test.sh). scripts/test.sh stays the Linux suite.
# Exits non-zero when a build step, a test or a comparison fails.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

# Wine names files in the locale's character set: under the C or POSIX
# locale (a bare environment sets none) it cannot make the tests'
# non-ASCII names. C.UTF-8 is always there.
if [ "$(locale charmap 2>/dev/null)" != "UTF-8" ]; then
  export LC_ALL=C.UTF-8
fi

VOBIX_WINDOWS_TESTS=ON scripts/build-windows.sh
build=${VOBIX_WINDOWS_BUILD_DIR:-build-windows}

# The Linux programs to compare with: those of ./build when it has them,
# else a small build of their own (no GUI, no tests).
host=build
if [ ! -x "$host/tools/export/vobix-export" ] || [ ! -x "$host/tools/make_sample/vobix-make-sample" ]; then
  host=$build/host
  scripts/install-deps.sh
  cmake -S . -B "$host" -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVOBIX_WERROR=ON \
    -DVOBIX_BUILD_GUI=OFF -DVOBIX_BUILD_TESTS=OFF -DVOBIX_BUILD_BENCH=OFF
fi
cmake --build "$host" -j"${VOBIX_JOBS:-2}" --target vobix-export vobix-make-sample

# One virtual X screen for the run, up before Wine starts: the prefix's
# desktop takes the display it finds then, and the window's tests draw on it.
display=:$((90 + $$ % 500))
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp > /dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true' EXIT
export DISPLAY=$display
for _ in $(seq 50); do xdpyinfo -display "$display" > /dev/null 2>&1 && break; sleep 0.1; done

# A Wine prefix of this run's own, and one Wine server kept alive for the
# whole run (a cold start costs seconds for every program).
export WINEPREFIX="$root/$build/wineprefix"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
rm -rf "$WINEPREFIX"
mkdir -p "$WINEPREFIX"
wineserver -p
trap 'wineserver -k 2>/dev/null || true; kill "$xvfb" 2>/dev/null || true' EXIT
wineboot -i > /dev/null 2>&1

echo "== Windows tests under Wine"
ctest --test-dir "$build" --output-on-failure -j"${VOBIX_JOBS:-2}"

echo "== vobix-export.exe against the Linux vobix-export"
tests/windows/compare_exports.sh "$build/dist/vobix-export.exe" \
  "$host/tools/export/vobix-export" "$host/tools/make_sample/vobix-make-sample" "$build/compare"

echo "== the installer: silent install, the installed viewer, silent uninstall"
mkdir -p "$build/install-test"
"$host/tools/make_sample/vobix-make-sample" "$build/install-test/VobixNotes.dat"
version=$(sed -n 's/^project(VobixViewer VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
tests/windows/install_test.sh "$build/dist/vobix-viewer-$version-setup.exe" "$build/install-test/VobixNotes.dat"

echo "== the Windows window's picture for the documents"
VOBIX_WINDOWS_BUILD_DIR=$build tests/docs/screenshots_test.sh windows "$host"
