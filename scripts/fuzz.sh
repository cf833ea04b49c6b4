#!/usr/bin/env bash
# Builds the two libFuzzer targets (in the sanitizer build that sanitize.sh
# also uses) and runs each for a fixed number of inputs from a fixed seed,
# so that every run does the same work:
#   fuzz.sh [INSPECT_RUNS [REPORT_RUNS]]   (defaults 20000 and 5000, about
#                                           20 s each, side by side)
# The defaults are CI's: every input of the corpora kept in the repository,
# then a short search from them. A longer search is a larger count, and what
# it finds is worth merging (below).
# fuzz_inspect takes one file through the inspection, plot and repair;
# fuzz_report the command line over several files. Both start from the
# corpora kept in the repository, the fixture corpus (tests/corpus) and a few
# small valid files of each width and channel count. A finding fails the run;
# the input that caused it is left in build-sanitize/findings/. What a run
# found is left in build-sanitize/fuzz-run/; to keep it, merge it into the
# repository's corpora:
#   build-sanitize/tests/fuzz/fuzz_inspect -merge=1 tests/fuzz/corpus build-sanitize/fuzz-run/inspect
#   build-sanitize/tests/fuzz/fuzz_report -merge=1 tests/fuzz/corpus-report build-sanitize/fuzz-run/report
set -euo pipefail
cd "$(dirname "$0")/.."
inspect_runs=${1:-20000}
report_runs=${2:-5000}
bash scripts/sanitizer-build.sh fuzz_inspect fuzz_report make-demo-wave make-wave
dir=build-sanitize
run=$dir/fuzz-run
rm -rf "$run" "$dir/findings"
mkdir -p "$run/inspect" "$run/report" "$run/seeds" "$dir/findings"

# Seeds: the fixture corpus and small valid files of each layout.
bash tests/corpus/make-corpus.sh "$dir/tools" "$run/fixtures" >/dev/null
cp "$run/fixtures"/*.wav "$run/seeds"/
for format in "8 1" "8 2" "16 1" "16 2" "24 2" "32 1"; do
  set -- $format
  "$dir/tools/make-demo-wave" "$run/seeds/seed-$1bit-$2ch.wav" "$1" "$2" 0.002 440
done
cp tests/fuzz/corpus/* "$run/seeds"/* "$run/inspect"/
# The command line's inputs: a byte of options, then the files parted by
# "FILE"; a pair of each seed and a cut one.
cp tests/fuzz/corpus-report/* "$run/report"/
for seed in "$run/seeds"/*.wav; do
  { printf '\x01'; cat "$seed"; printf 'FILE'; cat "$seed"; } >"$run/report/pair-$(basename "$seed")"
  { printf '\x09'; head -c 60 "$seed"; } >"$run/report/cut-$(basename "$seed")"
done

fuzz() {  # TARGET CORPUS RUNS
  local started=$SECONDS
  if "$dir/tests/fuzz/$1" "$2" \
    -dict=tests/fuzz/wave.dict -seed=1 -runs="$3" \
    -timeout=5 -rss_limit_mb=2560 -malloc_limit_mb=256 \
    -max_len=65536 -artifact_prefix="$dir/findings/$1-" -print_final_stats=1 >"$run/$1.log" 2>&1; then
    echo "ok   $1: $3 inputs, $(grep -o 'cov: [0-9]* ft: [0-9]* corp: [0-9]*' "$run/$1.log" | tail -n 1) ($((SECONDS - started)) s)"
  else
    tail -n 40 "$run/$1.log"
    echo "FAIL: $1 found a problem; see $dir/findings/"
    return 1
  fi
}
# One process each, side by side: each is single-threaded and keeps its own
# seed, so running both at once changes nothing of what either does.
fuzz fuzz_inspect "$run/inspect" "$inspect_runs" &
inspect_job=$!
status=0
fuzz fuzz_report "$run/report" "$report_runs" || status=1
wait $inspect_job || status=1
[ $status -eq 0 ] || exit 1
echo "PASS: no finding in $inspect_runs + $report_runs inputs"
