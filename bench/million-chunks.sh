#!/usr/bin/env bash
# Peak resident memory of kelvorin-report on a hostile file of a million
# empty chunks: alone and among other files, as text and as JSON Lines, on
# one thread and on several. What it holds must not grow with a file's
# chunk count (the goal: 32 MiB at most in every mode).
#   bench/million-chunks.sh [BUILD_DIR]      (needs the package time)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
report=$build/app/kelvorin-report
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

# "RIFF", "WAVE", a 16-byte format chunk, then a million chunks "junk" of size 0.
"$build/tools/make-wave" "$dir/million.wav" 'header 2 44100 16; repeat 1000000; chunk junk 0; end; riff'
"$build/tools/make-demo-wave" "$dir/demo.wav"

printf '%-44s %10s %12s\n' "call" "wall s" "peak MiB"
measure() {
  local label=$1
  shift
  /usr/bin/time -f '%e %M' -o "$dir/time" "$report" "$@" >/dev/null 2>&1 || true
  read -r wall kib <"$dir/time"
  printf '%-44s %10s %12.1f\n' "$label" "$wall" "$(awk -v k="$kib" 'BEGIN { print k / 1024 }')"
}
measure "alone, text" "$dir/million.wav"
measure "alone, --json" --json "$dir/million.wav"
measure "first of two, text" "$dir/million.wav" "$dir/demo.wav"
measure "first of two, --json" --json "$dir/million.wav" "$dir/demo.wav"
measure "first of two, text, --jobs 1" --jobs 1 "$dir/million.wav" "$dir/demo.wav"
measure "first of two, --json, --jobs 1" --jobs 1 --json "$dir/million.wav" "$dir/demo.wav"
measure "second of two, --json, --jobs 4" --jobs 4 --json "$dir/demo.wav" "$dir/million.wav"
