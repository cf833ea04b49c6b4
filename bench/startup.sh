#!/usr/bin/env bash
# Start-up and per-file cost of kelvorin-report against other header readers
# and against the floor: a static C program that only stats, opens, reads
# 4 KiB of and closes each file (bench/floor.c).
#   bench/startup.sh [BUILD_DIR]     (KELVORIN_BENCH_ROUNDS, default 31)
# Three cases, page cache warm:
#   1. one file (1 s of 16-bit stereo), one call each;
#   2. 10,000 files of 3572 bytes in one call;
#   3. find DIR -name '*.wav' -exec PROGRAM {} + over the same files.
# The programs take turns, A B A B ..., so that a machine whose speed drifts
# slows each alike; each figure is the median of the rounds, and each ratio
# the median of the rounds' own ratios. Times are taken with wait4, in
# microseconds (bench/timed.c): CPU time is user + system of the process,
# its threads and its children (find's own included, for every program).
# Installs what it needs through scripts/install-deps.sh --bench.
# Prints Markdown tables.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/common.sh
build=${1:-build}
report=$PWD/$build/app/kelvorin-report
make_wave=$PWD/$build/tools/make-demo-wave
rounds=${KELVORIN_BENCH_ROUNDS:-31}
count=10000
dir=${KELVORIN_BENCH_DIR:-/tmp/kelvorin-bench}/startup
mkdir -p "$dir/files"

bash scripts/install-deps.sh --bench >/dev/null || echo "note: mediainfo not installed" >&2
cc -O2 -static -o "$dir/floor" bench/floor.c
cc -O2 -o "$dir/timed" bench/timed.c

"$make_wave" "$dir/one.wav" 16 2 1 440 >/dev/null
if [ ! -s "$dir/files/$count.wav" ]; then
  "$make_wave" "$dir/template.wav" 16 2 0.02 440 >/dev/null
  bytes=$(od -An -v -tx1 "$dir/template.wav" | tr -d ' \n' | sed 's/\(..\)/\\x\1/g')
  for i in $(seq 1 $count); do printf "$bytes" >"$dir/files/$i.wav"; done
fi
cat "$dir"/files/*.wav "$dir/one.wav" >/dev/null

# measure CASE LABEL COMMAND... (one per line on standard input, label first,
# tab between label and command): ROUNDS rounds of every command in turn.
measure() {
  local case=$1
  mapfile -t commands
  rm -f "$dir/times-$case".*
  for _ in $(seq 1 "$rounds"); do
    local line words
    for line in "${commands[@]}"; do
      local label=${line%%$'\t'*} command=${line#*$'\t'}
      # Expanded here, in the files' folder (*.wav, quotes), so that no
      # shell's start-up is counted in the command's time.
      (cd "$dir/files" && eval "words=($command)" && "$dir/timed" "$dir/times-$case.$label" "${words[@]}")
    done
  done
}
# column CASE LABEL N: the Nth figure (1 wall, 2 CPU) of every round.
column() { cut -d' ' -f"$3" "$dir/times-$1.$2"; }
# ratio CASE A B N: the median over the rounds of A's figure over B's.
ratio() {
  paste -d' ' <(column "$1" "$2" "$4") <(column "$1" "$3" "$4") | awk '{ printf "%.3f\n", $1 / ($2 > 0 ? $2 : 1) }' |
    median
}
ms() { column "$1" "$2" "$3" | median | awk '{ printf "%.1f ms", $1 / 1000 }'; }
table() {  # CASE LABELS...
  local case=$1; shift
  echo "| command | wall | × soxi | × floor | CPU | × soxi | × floor |"
  echo "|---|---|---|---|---|---|---|"
  local label
  for label in "$@"; do
    printf '| %s | %s | %s | %s | %s | %s | %s |\n' "$(sed -n "s/^$label\t//p" "$dir/$case.names")" \
      "$(ms "$case" "$label" 1)" "$(ratio "$case" "$label" soxi 1)" "$(ratio "$case" "$label" floor 1)" \
      "$(ms "$case" "$label" 2)" "$(ratio "$case" "$label" soxi 2)" "$(ratio "$case" "$label" floor 2)"
  done
  echo
}

one=$dir/one.wav
printf '%s\t%s\n' \
  report "$report $one" \
  soxi "soxi $one" \
  floor "$dir/floor $one" \
  sndfile "sndfile-info $one" \
  mediainfo "mediainfo $one" \
  ffprobe "ffprobe -v quiet -show_format -show_streams $one" >"$dir/one.commands"
measure one <"$dir/one.commands"
sed 's/\t.*//' "$dir/one.commands" | paste - <(cut -f2 "$dir/one.commands" | sed "s|$dir/||g; s|$PWD/$build/app/||; s|^|\`|; s|$|\`|") \
  >"$dir/one.names"
echo "One file (1 s of 16-bit stereo), median of $rounds rounds:"
echo
table one report soxi sndfile mediainfo ffprobe floor

printf '%s\t%s\n' \
  report "$report *.wav" \
  report1 "$report --jobs 1 *.wav" \
  json "$report --json *.wav" \
  soxi "soxi *.wav" \
  floor "$dir/floor *.wav" >"$dir/many.commands"
measure many <"$dir/many.commands"
sed 's/\t.*//' "$dir/many.commands" | paste - <(cut -f2 "$dir/many.commands" | sed "s|$dir/||g; s|$PWD/$build/app/||; s|^|\`|; s|$|\`|") \
  >"$dir/many.names"
echo "$count files of 3572 bytes in one call, median of $rounds rounds ($(nproc) processors):"
echo
table many report report1 json soxi floor

printf '%s\t%s\n' \
  report "find . -name '*.wav' -exec $report {} +" \
  soxi "find . -name '*.wav' -exec soxi {} +" \
  floor "find . -name '*.wav' -exec $dir/floor {} +" >"$dir/find.commands"
measure find <"$dir/find.commands"
sed 's/\t.*//' "$dir/find.commands" | paste - <(cut -f2 "$dir/find.commands" | sed "s|$dir/||g; s|$PWD/$build/app/||; s|^|\`|; s|$|\`|") \
  >"$dir/find.names"
echo "find -exec ... {} + over the same files, median of $rounds rounds:"
echo
table find report soxi floor
