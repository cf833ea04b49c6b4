#!/usr/bin/env bash
# Whole-program figures for docs/PERFORMANCE.md's table: wall time, peak
# resident memory and bytes read from storage of kelvorin-report, from the 2 s
# demo to a gigabyte, against what a user would otherwise run (sox stat,
# ffmpeg showwavespic).
#   bench/compare.sh [BUILD_DIR]      (needs the packages time, sox, ffmpeg)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
dir=${KELVORIN_BENCH_DIR:-/tmp/kelvorin-bench}
mkdir -p "$dir"
report="$build/app/kelvorin-report"
demo="$build/demo.wav"

# The same 1 GiB file the benchmark program makes (it is made there if missing).
"$build/bench/openfile_bench" --benchmark_filter='BM_InspectAndDraw/1073741824/16' >/dev/null 2>&1
big="$dir/bench-16bit-2ch-1024MiB.wav"

# A 100-byte file that declares 2 GiB of data.
liar="$dir/declares-2GiB.wav"
printf 'RIFF\x5c\x00\x00\x00WAVEfmt \x10\x00\x00\x00\x01\x00\x02\x00\x44\xac\x00\x00\x10\xb1\x02\x00\x04\x00\x10\x00data\xff\xff\xff\x7f' >"$liar"
head -c 56 /dev/urandom >>"$liar"

# 4 GiB on almost no disk: a data chunk of 2 GiB of silence and a chunk over
# the rest, both holes.
sparse="$dir/sparse-4GiB.wav"
if [ ! -s "$sparse" ]; then
  printf 'RIFF\xfc\xff\xff\xffWAVEfmt \x10\x00\x00\x00\x01\x00\x02\x00\x44\xac\x00\x00\x10\xb1\x02\x00\x04\x00\x10\x00data\xf0\xff\xff\x7f' >"$sparse"
  printf 'junk\xdc\xff\xff\x7f' | dd of="$sparse" bs=1 seek=$((44 + 0x7FFFFFF0)) conv=notrunc status=none
  truncate -s 4G "$sparse"
fi

# A million empty chunks: a report of three million lines.
million="$dir/million-chunks.wav"
if [ ! -s "$million" ]; then
  { printf 'RIFF\x00\x00\x00\x00WAVEfmt \x10\x00\x00\x00\x01\x00\x02\x00\x44\xac\x00\x00\x10\xb1\x02\x00\x04\x00\x10\x00'
    { yes 'junk' || true; } | head -n 1000000 | tr -d '\n' | sed 's/junk/junk\x00\x00\x00\x00/g'; } >"$million"
fi

# Drops a file's pages from the page cache (posix_fadvise DONTNEED).
drop_cache() { dd if="$1" iflag=nocache count=0 status=none; }

measure() {  # label, cold|warm, command...
  local label=$1 cache=$2; shift 2
  "$@" >/dev/null 2>&1 || true  # warm
  [ "$cache" = cold ] && drop_cache "${@: -1}"
  /usr/bin/time -f '%e %M %I' -o "$dir/time.txt" "$@" >/dev/null 2>&1 || true
  read -r seconds kib blocks <"$dir/time.txt"
  printf '| %s | %s | %s s | %d MiB | %d KiB |\n' "$label" "$cache" "$seconds" $((kib / 1024)) $((blocks / 2))
}

cat "$big" >/dev/null
echo "| command | page cache | wall time | peak resident memory | read from storage |"
echo "|---|---|---|---|---|"
measure "kelvorin-report --plot, 2 s demo" warm "$report" --plot - "$demo"
measure "kelvorin-report --plot, 1 GiB 16-bit stereo" warm "$report" --plot - "$big"
measure "kelvorin-report --plot, 1 GiB 16-bit stereo" cold "$report" --plot - "$big"
measure "kelvorin-report, 1 GiB 16-bit stereo" warm "$report" "$big"
measure "kelvorin-report --plot, 4 GiB sparse file" warm "$report" --plot - "$sparse"
measure "kelvorin-report --plot, 100-byte file declaring 2 GiB" warm "$report" --plot - "$liar"
measure "kelvorin-report, 3 million report lines" warm "$report" "$million"
if command -v sox >/dev/null; then measure "sox FILE -n stat, 1 GiB" warm sox "$big" -n stat; fi
if command -v ffmpeg >/dev/null; then
  measure "ffmpeg showwavespic 437x100, 1 GiB" warm ffmpeg -y -v quiet -i "$big" -filter_complex showwavespic=s=437x100 -frames:v 1 "$dir/ff.png"
fi

# The goal: --plot on the gigabyte costs what it costs on the demo. Process
# start-up dominates both, so compare medians of 11 runs taken in turn.
run_us() { local s e; s=$(date +%s%N); "$@" >/dev/null 2>&1 || true; e=$(date +%s%N); echo $(((e - s) / 1000)); }
demo_us=() big_us=()
for _ in $(seq 11); do
  demo_us+=("$(run_us "$report" --plot - "$demo")")
  big_us+=("$(run_us "$report" --plot - "$big")")
done
median_of() { printf '%s\n' "$@" | sort -n | sed -n 6p; }
d=$(median_of "${demo_us[@]}") b=$(median_of "${big_us[@]}")
echo
echo "kelvorin-report --plot, medians of 11: demo $((d / 1000)) ms, 1 GiB $((b / 1000)) ms, ratio $(awk -v b="$b" -v d="$d" 'BEGIN { printf "%.2f", b / d }')"
