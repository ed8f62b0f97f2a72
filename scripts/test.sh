#!/usr/bin/env bash
# Installs what is missing, builds everything into ./build and runs every
# test. Exits non-zero when a build step or a test fails. Arguments go to the
# configuring cmake (CI passes -DVOBIX_WERROR=ON).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
cmake --build build -j "$(nproc)"
ctest --test-dir build --output-on-failure
