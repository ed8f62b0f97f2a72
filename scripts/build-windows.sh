#!/usr/bin/env bash
# Cross-builds the Windows programs on Debian 12 with mingw-w64: installs
# what is missing, builds into build-windows/ and leaves vobix-export.exe and
# InstAide.dll in build-windows/dist/. Then reads both files' import tables
# and PE hardening flags (scripts/check-pe.sh).
#
#   scripts/build-windows.sh             # the programs
#   VOBIX_WINDOWS_TESTS=ON scripts/build-windows.sh   # and the tests (scripts/test-windows.sh)
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh --windows

build=${VOBIX_WINDOWS_BUILD_DIR:-build-windows}
tests=${VOBIX_WINDOWS_TESTS:-OFF}
if command -v ccache > /dev/null; then
  export CMAKE_C_COMPILER_LAUNCHER=${CMAKE_C_COMPILER_LAUNCHER:-ccache}
  export CMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER:-ccache}
fi
cmake -S . -B "$build" -G "Unix Makefiles" \
  -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw-w64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DVOBIX_WERROR=ON \
  -DVOBIX_BUILD_TESTS="$tests" \
  -DCMAKE_CROSSCOMPILING_EMULATOR=wine
targets=(vobix-export vobix_instaide)
if [ "$tests" = ON ]; then targets=(all); fi
cmake --build "$build" -j"${VOBIX_JOBS:-2}" --target "${targets[@]}"

dist="$build/dist"
mkdir -p "$dist"
cp "$build/tools/export/vobix-export.exe" "$build/platform/instaide/home/InstAide.dll" "$dist/"
x86_64-w64-mingw32-strip "$dist/vobix-export.exe" "$dist/InstAide.dll"
scripts/check-pe.sh "$dist/vobix-export.exe" "$dist/InstAide.dll"
echo "build-windows: $dist/vobix-export.exe and $dist/InstAide.dll"
