#!/usr/bin/env bash
# Configures and builds into build/ (or $KELVORIN_BUILD_DIR).
#   build.sh [--target TARGET]... [CMAKE_ARGUMENT...]
#     --target: build only these targets (default: all, the tests and
#               benchmarks too); any other argument goes to the configure.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/configure.sh
dir=${KELVORIN_BUILD_DIR:-build}
targets=() configure_args=()
while [ $# -gt 0 ]; do
  case $1 in
    --target)
      [ $# -ge 2 ] || { echo "build.sh: --target needs a target's name" >&2; exit 2; }
      targets+=(--target "$2"); shift 2 ;;
    --target=*) targets+=(--target "${1#--target=}"); shift ;;
    *) configure_args+=("$1"); shift ;;
  esac
done
# The release preset: RelWithDebInfo and a unity build, which takes a third
# off building from scratch; a plain cmake configure builds each source alone.
configure_preset release "$dir" "${configure_args[@]}"
cmake --build "$dir" -j"$(nproc)" "${targets[@]}"
