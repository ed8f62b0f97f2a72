#!/usr/bin/env bash
# Installs the build stripped into a scratch prefix and checks what lands
# there: both programs without debug information, the install-aide library,
# the desktop entry, the AppStream description, the icon at every size, and
# the manual pages.
# Usage: installed_tree.sh BUILD_DIR LIBDIR_OF_HOME
set -euo pipefail
build=$1
home_dir=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" --strip >/dev/null
status=0
fail() { echo "$*" >&2; status=1; }

for program in vobix-viewer vobix-export; do
  file="$prefix/bin/$program"
  [ -x "$file" ] || { fail "missing bin/$program"; continue; }
  if readelf -S "$file" | grep -qE '\.debug_(info|line)'; then fail "bin/$program keeps its debug information"; fi
  page="$prefix/share/man/man1/$program.1.gz"
  [ -f "$page" ] || { fail "missing the manual page of $program"; continue; }
  # gzip -9n: neither the file's name nor its time in the header.
  header=$(od -An -tx1 -N8 "$page" | tr -d ' \n')
  [ "${header:0:6}" = "1f8b08" ] || fail "$program.1.gz is not gzip data"
  [ "${header:6:2}" = "00" ] && [ "${header:8:8}" = "00000000" ] || fail "$program.1.gz keeps a name or a time"
done
[ -f "$prefix/$home_dir/InstAide.dll" ] || fail "missing $home_dir/InstAide.dll"
if readelf -S "$prefix/$home_dir/InstAide.dll" | grep -q '\.debug_info'; then fail "InstAide.dll keeps its debug information"; fi
[ -f "$prefix/share/applications/vobix-viewer.desktop" ] || fail "missing the desktop entry"
for doc in README.md copyright changelog.gz docs/user-guide.md docs/setup.md docs/vobix-export.md; do
  [ -f "$prefix/share/doc/vobix-viewer/$doc" ] || fail "missing share/doc/vobix-viewer/$doc"
done
ls "$prefix"/share/metainfo/*.metainfo.xml >/dev/null 2>&1 || fail "missing the AppStream description"
[ -f "$prefix/share/icons/hicolor/scalable/apps/vobix-viewer.svg" ] || fail "missing the scalable icon"
for size in 16 22 24 32 48 64 128 256; do
  png="$prefix/share/icons/hicolor/${size}x${size}/apps/vobix-viewer.png"
  if [ ! -f "$png" ]; then fail "missing the ${size}x${size} icon"; continue; fi
  got=$(identify -format '%wx%h' "$png")
  [ "$got" = "${size}x${size}" ] || fail "the ${size}x${size} icon is $got"
done
[ "$status" -eq 0 ] && echo "installed tree complete and stripped"
exit "$status"
