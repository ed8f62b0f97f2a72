#!/usr/bin/env bash
# scripts/screenshots.sh, run into a temporary folder, makes every picture of
# one system: each a PNG of tens of kilobytes at most, and each picture of a
# window shows its note exactly as vobix-export draws it at some scale (only
# the note's pixels are compared: fonts, theme and frame may differ).
# Usage: screenshots_test.sh linux|windows BUILD_DIR
#   BUILD_DIR holds vobix-export and vobix-make-sample (and for linux the
#   viewer); the Windows pictures take build-windows/dist/ (or
#   VOBIX_WINDOWS_BUILD_DIR's) and the caller's Wine prefix and display.
set -euo pipefail
systems=$1
build=$(cd "$2" && pwd)
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
work=$(mktemp -d "${TMPDIR:-/tmp}/vobix-screenshots-test-XXXXXX")
trap 'rm -rf "$work"' EXIT

VOBIX_BUILD_DIR=$build VOBIX_SCREENSHOTS=$systems scripts/screenshots.sh "$work/pictures"

# The notes of the demo's Zoe (the bundled sample), drawn at every scale.
"$build/tools/make_sample/vobix-make-sample" "$work/notes.dat"
for scale in 1 2 3 4 5 6; do
  "$build/tools/export/vobix-export" --quiet --format png --scale "$scale" "$work/notes.dat" "$work/ref$scale" > /dev/null
done

status=0
fail() { echo "$*" >&2; status=1; }
# picture, the note it shows (0: a dialog, no note), the scales it may take
# (the overview draws its notes at scale 1; the note view at the pictures'
# window size, larger)
case $systems in
  linux) pictures=("window.png 3 2-6" "overview.png 1 1-1" "export-all.png 0 -") ;;
  windows) pictures=("windows-window.png 3 2-6") ;;
  *) echo "usage: $0 linux|windows BUILD_DIR" >&2; exit 2 ;;
esac
for entry in "${pictures[@]}"; do
  read -r name note scales <<<"$entry"
  file=$work/pictures/$name
  if [ ! -f "$file" ]; then fail "$name was not made"; continue; fi
  [ "$(identify -format %m "$file")" = PNG ] || fail "$name is not a PNG file"
  bytes=$(stat -c %s "$file")
  [ "$bytes" -gt 1000 ] && [ "$bytes" -lt 150000 ] || fail "$name is $bytes bytes"
  read -r width height colours <<<"$(identify -format '%w %h %k' "$file")"
  [ "$width" -ge 200 ] && [ "$height" -ge 80 ] && [ "$colours" -ge 8 ] ||
    fail "$name is $width x $height pixels in $colours colours: no window"
  [ "$note" -eq 0 ] && continue
  refs=()
  for scale in $(seq "${scales%-*}" "${scales#*-}"); do refs+=("$work/ref$scale/Vobix!_$note.png"); done
  python3 tests/docs/find_note.py "$file" "${refs[@]}" || fail "$name does not show note $note"
done
[ "$status" -eq 0 ] && echo "screenshots of $systems: every picture made, each note on show"
exit "$status"
