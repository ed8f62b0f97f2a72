#!/usr/bin/env bash
# Installs what is missing, builds into ./build and starts the viewer on the
# demo setup made under build/demo: a registry file, the install-aide
# stand-in with its users file, and three handheld users with sample notes
# (Zoe with several notes, Adam and Mel with fewer). Without a display it
# says so and exits with status 2, the demo setup left ready.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)" --target vobix-viewer vobix_demo vobix-export vobix_sample_notes

demo="$PWD/build/demo"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "run.sh: there is no display to show the viewer on (neither DISPLAY nor WAYLAND_DISPLAY is set)." >&2
  echo "run.sh: the demo setup is ready in $demo. Start the viewer from a desktop session, or" >&2
  echo "run.sh: on a virtual display: xvfb-run -s '-screen 0 1024x768x24' scripts/run.sh" >&2
  exit 2
fi

# The demo's registry file and its own per-user settings, kept under the
# build directory so that a real setup is not touched.
VOBIX_REGISTRY_FILE="$demo/registry.reg" XDG_CONFIG_HOME="$demo/config" \
  exec build/ui/vobix-viewer
