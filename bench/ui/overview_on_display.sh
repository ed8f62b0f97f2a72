#!/usr/bin/env bash
# vobix_overview_bench on an X display, as a user sees the window: each
# timed action runs until the X server has what the paint sent (a round trip
# after it), on a fresh Xvfb of 1280 x 1024 at 24 bits.
#
# Usage: bench/ui/overview_on_display.sh [BUILD_DIR]   (default: build)
# VOBIX_OVERVIEW_ROUNDS sets the rounds, as for the bench itself.
set -euo pipefail
cd "$(dirname "$0")/../.."
bench=${1:-build}/bench/ui/vobix_overview_bench
[ -x "$bench" ] || { echo "missing: $bench (build the benchmarks first)" >&2; exit 2; }
command -v xvfb-run > /dev/null || { echo "xvfb-run is missing (apt-get install xvfb)" >&2; exit 2; }
exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" env QT_QPA_PLATFORM=xcb "$bench"
