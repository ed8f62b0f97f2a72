#!/usr/bin/env bash
# CPack makes the Debian package: its control fields, the files it holds, its
# programs stripped, its manual pages compressed, and lintian's verdict: no
# error, and every warning named in the README with its reason.
# (scripts/check-deb.sh installs it on a fresh system.)
# Usage: debian_package.sh BUILD_DIR README
set -euo pipefail
build=$1
readme=$2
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
recommends=$(dpkg-deb -f "$deb" Recommends)
[[ "$recommends" == *qt6-wayland* ]] || fail "Recommends lacks qt6-wayland: $recommends"
files=$(dpkg-deb -c "$deb" | awk '{print $6}')
for f in ./usr/bin/vobix-viewer ./usr/bin/vobix-export ./usr/share/applications/vobix-viewer.desktop \
         ./usr/share/icons/hicolor/scalable/apps/vobix-viewer.svg ./usr/share/man/man1/vobix-viewer.1.gz \
         ./usr/share/man/man1/vobix-export.1.gz ./usr/lib/vobix-viewer/InstAide.dll \
         ./usr/share/doc/vobix-viewer/README.md ./usr/share/doc/vobix-viewer/copyright \
         ./usr/share/doc/vobix-viewer/changelog.gz; do
  grep -qxF "$f" <<<"$files" || fail "the package lacks $f"
done
unpacked="$out/root"
dpkg-deb -x "$deb" "$unpacked"
for program in vobix-viewer vobix-export; do
  if readelf -S "$unpacked/usr/bin/$program" | grep -q '\.debug_info'; then fail "$program is not stripped"; fi
done
cmp -s "$unpacked/usr/share/doc/vobix-viewer/README.md" "$readme" || fail "the package's README is not $readme"
# What the README and the manual page tell users to write in the settings file.
home=$(grep -o '"VobixViewerHomePath"="[^"]*"' "$readme" | sed 's/.*="//; s/"$//' | sort -u)
[ "$home" = "/usr/lib/vobix-viewer/" ] || fail "the README gives the home folder as $home"
zcat "$unpacked/usr/share/man/man1/vobix-viewer.1.gz" | grep -q 'VobixViewerHomePath"="/usr/lib/vobix\\-viewer/"' ||
  fail "the manual page's example does not give /usr/lib/vobix-viewer/"

# lintian: no error; each warning left is named in the README, which says why.
if ! command -v lintian >/dev/null; then
  fail "lintian is not installed (scripts/install-deps.sh)"
else
  report=$(lintian --no-tag-display-limit "$deb" 2>/dev/null | grep -E '^[EW]: ' || true)
  if grep -q '^E: ' <<<"$report"; then fail "lintian reports errors:"$'\n'"$report"; fi
  for tag in $(grep '^W: ' <<<"$report" | awk '{print $3}' | sort -u); do
    grep -qF "| \`$tag\` |" "$readme" || fail "lintian's warning $tag is not named in the README"
  done
fi
[ "$status" -eq 0 ] && echo "$(basename "$deb"): Depends: $depends; lintian: ${report:-clean}"
exit "$status"
