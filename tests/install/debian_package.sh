#!/usr/bin/env bash
# CPack makes the Debian package: its control fields, the files it holds, its
# programs stripped, its manual pages compressed, and lintian's verdict: no
# error, and every warning named in CONTRIBUTING.md with its reason.
# (scripts/check-deb.sh installs it on a fresh system.)
# Usage: debian_package.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
source=$2
readme=$source/README.md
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
         ./usr/share/doc/vobix-viewer/changelog.gz ./usr/share/doc/vobix-viewer/docs/setup.md \
         ./usr/share/doc/vobix-viewer/docs/user-guide.md ./usr/share/doc/vobix-viewer/docs/vobix-export.md \
         ./usr/share/doc/vobix-viewer/docs/images/window.png; do
  grep -qxF "$f" <<<"$files" || fail "the package lacks $f"
done
unpacked="$out/root"
dpkg-deb -x "$deb" "$unpacked"
for program in vobix-viewer vobix-export; do
  if readelf -S "$unpacked/usr/bin/$program" | grep -q '\.debug_info'; then fail "$program is not stripped"; fi
done
cmp -s "$unpacked/usr/share/doc/vobix-viewer/README.md" "$readme" || fail "the package's README is not $readme"
cmp -s "$unpacked/usr/share/doc/vobix-viewer/docs/setup.md" "$source/docs/setup.md" ||
  fail "the package's setup.md is not $source/docs/setup.md"
# What the set-up guide and the manual page tell users to write in the settings file.
home=$(grep -o '"VobixViewerHomePath"="[^"]*"' "$source/docs/setup.md" | sed 's/.*="//; s/"$//' | sort -u)
[ "$home" = "/usr/lib/vobix-viewer/" ] || fail "docs/setup.md gives the home folder as $home"
zcat "$unpacked/usr/share/man/man1/vobix-viewer.1.gz" | grep -q 'VobixViewerHomePath"="/usr/lib/vobix\\-viewer/"' ||
  fail "the manual page's example does not give /usr/lib/vobix-viewer/"

# lintian: no error; each warning left is named in CONTRIBUTING.md, which says why.
if ! command -v lintian >/dev/null; then
  fail "lintian is not installed (scripts/install-deps.sh)"
else
  report=$(lintian --no-tag-display-limit "$deb" 2>/dev/null | grep -E '^[EW]: ' || true)
  if grep -q '^E: ' <<<"$report"; then fail "lintian reports errors:"$'\n'"$report"; fi
  for tag in $(grep '^W: ' <<<"$report" | awk '{print $3}' | sort -u); do
    grep -qF "| \`$tag\` |" "$source/CONTRIBUTING.md" || fail "lintian's warning $tag is not named in CONTRIBUTING.md"
  done
fi
[ "$status" -eq 0 ] && echo "$(basename "$deb"): Depends: $depends; lintian: ${report:-clean}"
exit "$status"
