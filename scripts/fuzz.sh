#!/usr/bin/env bash
# Builds the two libFuzzer targets with clang and runs them for SECONDS in all
# (default 120): two thirds on the inspection, plot and repair of one file
# (fuzz_inspect), one third on the command line over several files
# (fuzz_report). Both start from seed corpora of valid files. A finding fails
# the run; the input that caused it is left in build-fuzz/findings/. To keep
# what a long run found, merge it into the repository's corpus:
#   build-fuzz/tests/fuzz/fuzz_inspect -merge=1 tests/fuzz/corpus build-fuzz/corpus
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-120}
dir=build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$dir" -DKELVORIN_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$dir" -j"$(nproc)" --target fuzz_inspect fuzz_report make-demo-wave

corpus="$dir/corpus"
mkdir -p "$corpus" "$dir/findings"
# Seeds: the corpus kept in the repository (merged with -merge=1 from
# earlier runs), and a few small valid files of each width and channel count.
cp -n tests/fuzz/corpus/* "$corpus"/
for format in "8 1" "8 2" "16 1" "16 2" "24 2" "32 1"; do
  set -- $format
  "$dir/tools/make-demo-wave" "$corpus/seed-$1bit-$2ch.wav" "$1" "$2" 0.002 440
done

# The command line's inputs: a byte of options, then the files parted by "FILE".
report_corpus="$dir/corpus-report"
mkdir -p "$report_corpus"
for seed in "$corpus"/seed-*.wav; do
  { printf '\x01'; cat "$seed"; printf 'FILE'; cat "$seed"; } >"$report_corpus/$(basename "$seed")"
  { printf '\x09'; head -c 60 "$seed"; } >"$report_corpus/cut-$(basename "$seed")"
done

fuzz() {  # TARGET CORPUS SECONDS
  "$dir/tests/fuzz/$1" "$2" \
    -dict=tests/fuzz/wave.dict \
    -max_total_time="$3" -timeout=5 -rss_limit_mb=2560 -malloc_limit_mb=256 \
    -max_len=65536 -artifact_prefix="$dir/findings/" -print_final_stats=1 2>&1 | tail -n 25
  local status=${PIPESTATUS[0]}
  if [ "$status" -ne 0 ]; then
    echo "FAIL: $1 found a problem (exit $status); see $dir/findings/"
    exit 1
  fi
}
fuzz fuzz_inspect "$corpus" $((seconds * 2 / 3))
fuzz fuzz_report "$report_corpus" $((seconds - seconds * 2 / 3))
echo "PASS: no finding in ${seconds} s of fuzzing"
