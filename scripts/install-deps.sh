#!/usr/bin/env bash
# Installs every Debian 12 package the project needs to build, test, fuzz and
# run. Does nothing when all of them are there already. Runs apt-get directly
# as root, through sudo otherwise.
#   install-deps.sh            the Linux build, its tests, benchmarks and fuzzing
#   install-deps.sh --windows  the Windows cross-build and its tests under Wine
set -euo pipefail

packages=(
  build-essential cmake g++ clang libclang-rt-14-dev pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  nlohmann-json3-dev libcli11-dev
  qt6-base-dev qt6-base-dev-tools libgl1-mesa-dev
  xvfb xauth xdotool xclip x11-apps
  poppler-utils imagemagick
  librsvg2-bin desktop-file-utils appstream file
  libspng-dev libcairo2-dev python3-gi gir1.2-gdkpixbuf-2.0
  netpbm
  lintian
  dbus at-spi2-core gir1.2-atspi-2.0
)
windows_packages=(
  cmake make ccache pkg-config
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-tools
  libz-mingw-w64-dev googletest libgtest-dev
  nlohmann-json3-dev libcli11-dev
  wine wine64 python3 xvfb xauth x11-utils xdotool imagemagick nsis
)
if [ "${1:-}" = "--windows" ]; then
  packages=("${windows_packages[@]}")
fi

missing=()
for pkg in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$pkg")
  fi
done

if [ "${#missing[@]}" -eq 0 ]; then
  echo "install-deps: all ${#packages[@]} packages are installed"
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  sudo=()
else
  sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update
"${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
