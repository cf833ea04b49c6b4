#!/usr/bin/env bash
# Installs what is missing, builds, and opens the window on the demo file.
# Without a display it prints the demo file's report instead.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# The two programs and the demo file only: the tests and benchmarks are
# scripts/test.sh's to build.
bash scripts/build.sh --target kelvorin --target kelvorin-report --target demo-wave
dir=${KELVORIN_BUILD_DIR:-build}
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display (DISPLAY is not set): here is the demo file's report instead."
  exec "$dir/app/kelvorin-report" "$dir/demo.wav"
fi
exec "$dir/app/kelvorin" "$dir/demo.wav"
