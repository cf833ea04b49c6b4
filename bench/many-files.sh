#!/usr/bin/env bash
# Checking many files: kelvorin-report over 10,000 small WAVE files in one
# call, text and --json, against soxi on the same files (page cache warm);
# peak resident memory over 100,000 paths given through --files-from; and
# --jobs 8 against --jobs 1 with the files' pages dropped from the cache.
#   bench/many-files.sh [BUILD_DIR]      (needs the packages sox and time)
# Prints the figures as Markdown tables. The machine may be shared: every
# timing is the median of several rounds, the programs taking turns.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
dir=${KELVORIN_BENCH_DIR:-/tmp/kelvorin-bench}/many-files
report=$PWD/$build/app/kelvorin-report
drop=$PWD/$build/bench/drop-page-cache
rounds=${KELVORIN_BENCH_ROUNDS:-7}
count=10000
source bench/common.sh
make_small_files "$PWD/$build" "$dir/files" $count
cd "$dir/files"
names=()
for i in $(seq 1 $count); do names+=("$i.wav"); done
printf '%s\0' "${names[@]}" >"$dir/list"

# run LABEL COMMAND...: one timed run; appends "wall cpu" (seconds) to $dir/LABEL.
run() {
  local label=$1; shift
  /usr/bin/time -f '%e %U %S' -o "$dir/time" "$@" >/dev/null 2>&1 || true
  awk '{ printf "%.3f %.3f\n", $1, $2 + $3 }' "$dir/time" >>"$dir/$label"
}
wall() { cut -d' ' -f1 "$dir/$1" | median; }
cpu() { cut -d' ' -f2 "$dir/$1" | median; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

# --- 1. Warm cache, one call over 10,000 files -----------------------------------
cat -- *.wav >/dev/null
rm -f "$dir"/soxi "$dir"/text "$dir"/json "$dir"/text1 "$dir"/json1
for _ in $(seq 1 "$rounds"); do
  run soxi soxi "${names[@]}"
  run text "$report" "${names[@]}"
  run json "$report" --json "${names[@]}"
  run text1 "$report" --jobs 1 "${names[@]}"
  run json1 "$report" --jobs 1 --json "${names[@]}"
done
echo "10,000 files of 3572 bytes, page cache warm, median of $rounds rounds ($(nproc) processors):"
echo
echo "| command | wall time | × soxi | CPU time (user + system) | × soxi |"
echo "|---|---|---|---|---|"
row() {  # label, description
  printf '| %s | %s s | %s | %s s | %s |\n' "$2" "$(wall "$1")" "$(ratio "$(wall "$1")" "$(wall soxi)")" \
    "$(cpu "$1")" "$(ratio "$(cpu "$1")" "$(cpu soxi)")"
}
row soxi '`soxi *.wav`'
row text '`kelvorin-report *.wav`'
row json '`kelvorin-report --json *.wav`'
row text1 '`kelvorin-report --jobs 1 *.wav`'
row json1 '`kelvorin-report --jobs 1 --json *.wav`'
echo

# --- 2. 100,000 paths through --files-from -------------------------------------
for _ in $(seq 1 10); do cat "$dir/list"; done >"$dir/list100k"
echo "| 100,000 paths through \`--files-from LIST -0\` | wall time | peak resident memory |"
echo "|---|---|---|"
for options in "" "--json"; do
  /usr/bin/time -f '%e %M' -o "$dir/time" "$report" $options --files-from "$dir/list100k" -0 >/dev/null 2>&1 || true
  read -r seconds kib <"$dir/time"
  printf '| `kelvorin-report %s--files-from LIST -0` | %s s | %s MiB |\n' "${options:+$options }" "$seconds" \
    "$(awk -v k="$kib" 'BEGIN { printf "%.1f", k / 1024 }')"
done
echo

# --- 3. Cold cache: --jobs 8 against --jobs 1 -------------------------------------
resident() { fincore -n -b -o RES -- "${names[@]}" 2>/dev/null | awk '{ s += $1 } END { print s + 0 }'; }
rm -f "$dir"/cold1 "$dir"/cold8
dropped=yes
for _ in $(seq 1 3); do
  for jobs in 1 8; do
    "$drop" <"$dir/list" || dropped=no
    [ "$(resident)" -eq 0 ] || dropped=no
    run "cold$jobs" "$report" --jobs "$jobs" --json --files-from "$dir/list" -0
  done
done
if [ $dropped = yes ]; then
  echo "Page cache dropped for the 10,000 files before each run (posix_fadvise DONTNEED; names and inodes stay cached), median of 3:"
else
  echo "WARNING: the page cache could not be dropped for every file; these runs were partly warm."
fi
echo
echo "| command | wall time |"
echo "|---|---|"
printf '| `kelvorin-report --jobs 1 --json --files-from LIST -0` | %s s |\n' "$(wall cold1)"
printf '| `kelvorin-report --jobs 8 --json --files-from LIST -0` | %s s (× %s) |\n' "$(wall cold8)" \
  "$(ratio "$(wall cold8)" "$(wall cold1)")"
