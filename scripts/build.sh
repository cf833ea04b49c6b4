#!/usr/bin/env bash
# Configures and builds into build/ (or $KELVORIN_BUILD_DIR).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${KELVORIN_BUILD_DIR:-build}
# A new build folder gets Ninja, which starts fewer processes than make; one
# that exists keeps the generator it was made with.
export CMAKE_GENERATOR=${CMAKE_GENERATOR:-Ninja}
# One compiler run per few sources (a unity build) takes a third off building
# from scratch; a plain cmake configure builds each source alone.
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_UNITY_BUILD=ON "$@" >/dev/null
cmake --build "$dir" -j"$(nproc)"
