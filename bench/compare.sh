#!/usr/bin/env bash
# Whole-program figures for the README's performance table: wall time and
# peak resident memory of kelvorin-report on big files, against what a user
# would otherwise run (sox stat, ffmpeg showwavespic), page cache warm.
#   bench/compare.sh [BUILD_DIR]      (needs the packages time, sox, ffmpeg)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
dir=${KELVORIN_BENCH_DIR:-/tmp/kelvorin-bench}
mkdir -p "$dir"
report="$build/app/kelvorin-report"

# The same 1 GiB file the benchmark program makes (it is made there if missing).
"$build/bench/openfile_bench" --benchmark_filter='BM_ReadFloor/1073741824/16' >/dev/null
big="$dir/bench-16bit-2ch-1024MiB.wav"

# A 100-byte file that declares 2 GiB of data.
liar="$dir/declares-2GiB.wav"
printf 'RIFF\x5c\x00\x00\x00WAVEfmt \x10\x00\x00\x00\x01\x00\x02\x00\x44\xac\x00\x00\x10\xb1\x02\x00\x04\x00\x10\x00data\xff\xff\xff\x7f' >"$liar"
head -c 56 /dev/urandom >>"$liar"

# A million empty chunks: a report of three million lines.
million="$dir/million-chunks.wav"
if [ ! -s "$million" ]; then
  { printf 'RIFF\x00\x00\x00\x00WAVEfmt \x10\x00\x00\x00\x01\x00\x02\x00\x44\xac\x00\x00\x10\xb1\x02\x00\x04\x00\x10\x00'
    yes 'junk' | head -n 1000000 | tr -d '\n' | sed 's/junk/junk\x00\x00\x00\x00/g'; } >"$million"
fi

measure() {  # label, command...
  local label=$1; shift
  "$@" >/dev/null 2>&1 || true  # warm
  /usr/bin/time -f '%e %M' -o "$dir/time.txt" "$@" >/dev/null 2>&1 || true
  read -r seconds kib <"$dir/time.txt"
  printf '| %s | %s s | %d MiB |\n' "$label" "$seconds" $((kib / 1024))
}

cat "$big" >/dev/null
echo "| command | wall time | peak resident memory |"
echo "|---|---|---|"
measure "kelvorin-report --plot, 1 GiB 16-bit stereo" "$report" --plot "$dir/out.png" "$big"
measure "kelvorin-report, 1 GiB 16-bit stereo" "$report" "$big"
measure "kelvorin-report, 100-byte file declaring 2 GiB" "$report" "$liar"
measure "kelvorin-report, 3 million report lines" "$report" "$million"
if command -v sox >/dev/null; then measure "sox FILE -n stat, 1 GiB" sox "$big" -n stat; fi
if command -v ffmpeg >/dev/null; then
  measure "ffmpeg showwavespic 437x100, 1 GiB" ffmpeg -y -v quiet -i "$big" -filter_complex showwavespic=s=437x100 -frames:v 1 "$dir/ff.png"
fi
