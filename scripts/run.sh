#!/bin/sh
# Builds the viewer and starts it on the demo setup made under the build
# directory: a registry file, the install-aide stand-in with its users file,
# and three handheld users with sample notes.
#
#   scripts/run.sh [BUILD_DIR]      (default: build/ beside this script's folder)
set -eu

here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$here/build"}

cmake -S "$here" -B "$build" -G "Unix Makefiles" >/dev/null
cmake --build "$build" --target vobix-viewer vobix_demo -j2

demo="$build/demo"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "run.sh: there is no display to show the viewer on (neither DISPLAY nor WAYLAND_DISPLAY is set)." >&2
  echo "run.sh: the demo setup is ready in $demo; start the viewer from a desktop session, or under" >&2
  echo "run.sh: a virtual display: xvfb-run -s '-screen 0 1024x768x24' $0 $build" >&2
  exit 2
fi

# The demo's registry file and its own per-user settings, kept in the build
# directory so that a real setup is not touched.
VOBIX_REGISTRY_FILE="$demo/registry.reg" XDG_CONFIG_HOME="$demo/config" \
  exec "$build/ui/vobix-viewer"
