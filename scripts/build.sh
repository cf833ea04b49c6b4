#!/usr/bin/env bash
# Configures and builds into build/ (or $KELVORIN_BUILD_DIR).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/configure.sh
dir=${KELVORIN_BUILD_DIR:-build}
# The release preset: RelWithDebInfo and a unity build, which takes a third
# off building from scratch; a plain cmake configure builds each source alone.
configure_preset release "$dir" "$@"
cmake --build "$dir" -j"$(nproc)"
