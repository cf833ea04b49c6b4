#!/usr/bin/env bash
# Builds the libFuzzer target with clang and runs it for SECONDS (default 120)
# from a seed corpus of valid files. A finding fails the run; the input that
# caused it is left in build-fuzz/findings/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-120}
dir=build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$dir" -DKELVORIN_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$dir" -j"$(nproc)" --target fuzz_inspect make-demo-wave

corpus="$dir/corpus"
mkdir -p "$corpus" "$dir/findings"
# Seeds: a few small valid files of each width and channel count.
for format in "8 1" "8 2" "16 1" "16 2" "24 2" "32 1"; do
  set -- $format
  "$dir/tools/make-demo-wave" "$corpus/seed-$1bit-$2ch.wav" "$1" "$2" 0.002 440
done

"$dir/tests/fuzz/fuzz_inspect" "$corpus" \
  -dict=tests/fuzz/wave.dict \
  -max_total_time="$seconds" -timeout=5 -rss_limit_mb=2560 -malloc_limit_mb=256 \
  -max_len=65536 -artifact_prefix="$dir/findings/" -print_final_stats=1 2>&1 | tail -n 25
status=${PIPESTATUS[0]}
if [ "$status" -ne 0 ]; then
  echo "FAIL: the fuzzer found a problem (exit $status); see $dir/findings/"
  exit 1
fi
echo "PASS: no finding in ${seconds} s of fuzzing"
