#!/usr/bin/env bash
# vobix-export.exe --json under Wine against the Linux vobix-export --json on
# the same 400 MB note database of 20,000 notes (160 x 124 at 8 bits, stored
# plain), the two run in turn (A B A B ...) by farm-bench, which times each
# whole process and takes the ratio pair by pair; quote the median ratio.
# The smaller 100 MB file is no fair test: Wine's own start (about 0.1 s
# with a running wineserver) is longer than the Linux load of 100 MB.
#
# Usage: bench/windows/export_json_wine.sh [RUNS]
# Needs build-windows/dist/vobix-export.exe (scripts/build-windows.sh) and
# build/ with the benchmarks (vobix-export, vobix-make-bench-db).
set -euo pipefail
cd "$(dirname "$0")/../.."
runs=${1:-7}
exe=$PWD/build-windows/dist/vobix-export.exe
linux=$PWD/build/tools/export/vobix-export
make_db=$PWD/build/bench/notedb/vobix-make-bench-db
for f in "$exe" "$linux" "$make_db"; do
  [ -x "$f" ] || { echo "missing: $f" >&2; exit 2; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/vobix-wine-bench-XXXXXX")
export WINEPREFIX="$work/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() { wineserver -k 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
mkdir -p "$WINEPREFIX"
wineserver -p
wineboot -i > /dev/null 2>&1

notes="$work/notes-20000.dat"
"$make_db" "$notes" --notes 20000 > /dev/null
ls -l "$notes"
# The same output on both sides, each written to /dev/null.
wine "$exe" --json "$notes" | tr -d '\r' | cmp - <("$linux" --json "$notes") && echo "same --json output"

farm-bench -n "$runs" --warmup 1 --timeout 1800 \
  --vs "sh -c 'exec $linux --json $notes > /dev/null'" \
  -- sh -c "exec wine $exe --json $notes > /dev/null"
