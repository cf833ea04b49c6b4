#!/usr/bin/env bash
# The ingest check's speed and memory: --policy and --csv over 10,000 small
# files against the plain --json run (CPU, at most 1.1x); --summary-of over a
# million JSON lines (at most 2 s and 64 MiB); --resume over a finished run
# of 10,000 files against the run itself (at most 0.5x).
#   bench/ingest.sh [BUILD_DIR]      (needs the package time)
# Prints the figures as a Markdown table; every timing is the median of
# several rounds (the machine may be shared), one job, page cache warm.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
dir=${KELVORIN_BENCH_DIR:-/tmp/kelvorin-bench}/ingest
report=$PWD/$build/app/kelvorin-report
rounds=${KELVORIN_BENCH_ROUNDS:-5}
count=10000
source bench/common.sh
make_small_files "$PWD/$build" "$dir/files" $count
cd "$dir/files"
for i in $(seq 1 $count); do printf '%s\0' "$i.wav"; done >"$dir/list"
cat >"$dir/policy.toml" <<'TOML'
[format]
encodings = ["pcm"]
sample_rates = [48000]
bit_depths = [24]
channels = [1, 2]
[chunks]
required = ["bext", "LIST/INFO"]
bext_fields = ["originator"]
[damage]
allowed = ["trailing-bytes"]
TOML
# The same kinds of rule, met by every file: the judging's own cost, without
# the findings' lines that the policy above adds to every file's output.
cat >"$dir/policy-met.toml" <<'TOML'
[format]
encodings = ["pcm"]
sample_rates = [44100]
bit_depths = [16]
channels = [1, 2]
[damage]
allowed = ["trailing-bytes"]
TOML

# run LABEL COMMAND...: one timed run; appends "wall cpu kib" to $dir/LABEL.
run() {
  local label=$1; shift
  /usr/bin/time -f '%e %U %S %M' -o "$dir/time" "$@" >"$dir/out.$label" 2>/dev/null || true
  # time puts "Command exited with non-zero status 1" first for a run that fails files.
  tail -n 1 "$dir/time" | awk '{ printf "%.3f %.3f %d\n", $1, $2 + $3, $4 }' >>"$dir/$label"
}
column() { cut -d' ' -f"$2" "$dir/$1" | median; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

cat -- *.wav >/dev/null
rm -f "$dir"/json "$dir"/policy "$dir"/policy-met "$dir"/csv "$dir"/resume "$dir"/summary
"$report" --json -j1 --files-from "$dir/list" -0 >"$dir/finished.jsonl" 2>/dev/null || true
# A million lines: the 10,000 files' lines a hundred times over.
if [ ! -s "$dir/million.jsonl" ]; then
  for _ in $(seq 1 100); do cat "$dir/finished.jsonl"; done >"$dir/million.jsonl"
fi
for _ in $(seq 1 "$rounds"); do
  run json "$report" --json -j1 --files-from "$dir/list" -0
  run policy "$report" --json -j1 --policy "$dir/policy.toml" --files-from "$dir/list" -0
  run policy-met "$report" --json -j1 --policy "$dir/policy-met.toml" --files-from "$dir/list" -0
  run csv "$report" --csv -j1 --files-from "$dir/list" -0
  run resume "$report" --json -j1 --resume "$dir/finished.jsonl" --files-from "$dir/list" -0
  run summary "$report" --summary-of "$dir/million.jsonl"
done
[ ! -s "$dir/out.resume" ] || echo "warning: --resume over the finished run wrote lines" >&2

json=$(column json 2)
echo "| run | CPU s | wall s | peak MiB | against --json |"
echo "|---|---|---|---|---|"
for label in json policy policy-met csv resume; do
  printf '| %s | %s | %s | %s | %sx |\n' "$label" "$(column $label 2)" "$(column $label 1)" \
    "$(awk -v k="$(column $label 3)" 'BEGIN { printf "%.1f", k / 1024 }')" "$(ratio "$(column $label 2)" "$json")"
done
printf '| --summary-of, %s lines (%s MiB) | %s | %s | %s | |\n' "$(wc -l <"$dir/million.jsonl")" \
  "$(du -m "$dir/million.jsonl" | cut -f1)" "$(column summary 2)" "$(column summary 1)" \
  "$(awk -v k="$(column summary 3)" 'BEGIN { printf "%.1f", k / 1024 }')"
