#!/usr/bin/env bash
# CPack makes the Debian package: its control fields, the files it holds, and
# its programs stripped. (scripts/check-deb.sh installs it on a fresh system.)
# Usage: debian_package.sh BUILD_DIR
set -euo pipefail
build=$1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out" >/dev/null
deb=$(ls "$out"/vobix-viewer_*.deb)
status=0
fail() { echo "$*" >&2; status=1; }
[ "$(dpkg-deb -f "$deb" Package)" = "vobix-viewer" ] || fail "wrong package name"
depends=$(dpkg-deb -f "$deb" Depends)
for dep in qt6-qpa-plugins libqt6widgets6 libqt6printsupport6 libc6; do
  [[ "$depends" == *"$dep"* ]] || fail "Depends lacks $dep: $depends"
done
files=$(dpkg-deb -c "$deb" | awk '{print $6}')
for f in ./usr/bin/vobix-viewer ./usr/bin/vobix-export ./usr/share/applications/vobix-viewer.desktop \
         ./usr/share/icons/hicolor/scalable/apps/vobix-viewer.svg ./usr/share/man/man1/vobix-viewer.1 \
         ./usr/share/man/man1/vobix-export.1; do
  grep -qxF "$f" <<<"$files" || fail "the package lacks $f"
done
unpacked="$out/root"
dpkg-deb -x "$deb" "$unpacked"
for program in vobix-viewer vobix-export; do
  if readelf -S "$unpacked/usr/bin/$program" | grep -q '\.debug_info'; then fail "$program is not stripped"; fi
done
[ "$status" -eq 0 ] && echo "$(basename "$deb"): Depends: $depends"
exit "$status"
