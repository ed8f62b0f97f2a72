#!/usr/bin/env bash
# Installs what is missing, builds into ./build and runs the main job on the
# bundled sample notes: vobix-export prints the sample database as JSON and
# writes each note's bitmap into build/sample-export/.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)" --target vobix-export vobix_sample_notes

sample=build/samples/VobixNotes.dat
build/tools/export/vobix-export --json "$sample"
build/tools/export/vobix-export "$sample" build/sample-export
