#!/usr/bin/env bash
# Cross-builds the Windows programs on Debian 12 with mingw-w64: installs
# what is missing, builds into build-windows/ and leaves vobix-viewer.exe,
# vobix-export.exe and InstAide.dll in build-windows/dist/, with a zip of
# the three and the installer made with NSIS. Then reads the files' import
# tables and PE hardening flags (scripts/check-pe.sh) and holds the viewer
# under 3 MB.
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
targets=(vobix-viewer vobix-export vobix_instaide)
if [ "$tests" = ON ]; then targets=(all); fi
cmake --build "$build" -j"${VOBIX_JOBS:-2}" --target "${targets[@]}"

dist="$build/dist"
mkdir -p "$dist"
programs=(vobix-viewer.exe vobix-export.exe InstAide.dll)
cp "$build/win32ui/vobix-viewer.exe" "$build/tools/export/vobix-export.exe" \
  "$build/platform/instaide/home/InstAide.dll" "$dist/"
(cd "$dist" && x86_64-w64-mingw32-strip "${programs[@]}")
scripts/check-pe.sh "$dist/vobix-viewer.exe" "$dist/vobix-export.exe" "$dist/InstAide.dll"
size=$(stat -c %s "$dist/vobix-viewer.exe")
if [ "$size" -ge $((3 * 1024 * 1024)) ]; then
  echo "build-windows: vobix-viewer.exe is $size bytes, 3 MB or more" >&2
  exit 1
fi
version=$(sed -n 's/^project(VobixViewer VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
zip="vobix-viewer-$version-windows-x64.zip"
rm -f "$dist/$zip"
(cd "$dist" && cmake -E tar cf "$zip" --format=zip "${programs[@]}")

# The installer (NSIS, package/windows/vobix-viewer.nsi), with the Windows
# README in Windows line ends.
sed 's/\r*$/\r/' package/windows/README.txt > "$dist/README.txt"
setup="vobix-viewer-$version-setup.exe"
makensis -V2 -WX -DVERSION="$version" -DDIST="$PWD/$dist" -DOUTFILE="$PWD/$dist/$setup" \
  -DICON="$PWD/$build/win32ui/resources/vobix_viewer.ico" -DREADME="$PWD/$dist/README.txt" -DDOCS="$PWD/docs" \
  package/windows/vobix-viewer.nsi
echo "build-windows: ${programs[*]}, $zip and $setup in $dist/ (vobix-viewer.exe: $size bytes)"
