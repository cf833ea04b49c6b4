#!/usr/bin/env bash
# Configures and builds into build/ (or $KELVORIN_BUILD_DIR).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${KELVORIN_BUILD_DIR:-build}
# A new build folder gets Ninja, which starts fewer processes than make; one
# that exists keeps the generator it was made with.
export CMAKE_GENERATOR=${CMAKE_GENERATOR:-Ninja}
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build "$dir" -j"$(nproc)"
