#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite: the unit
# tests and the checks of the real window and real sound.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
dir=${KELVORIN_BUILD_DIR:-build}
ctest --test-dir "$dir" --output-on-failure -j"$(nproc)"
