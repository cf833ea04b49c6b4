#!/usr/bin/env bash
# The sound scan (--scan) against the tools a user would otherwise run: on a
# 1 GiB 24-bit stereo file, MD5 and levels alone against md5sum and
# `sox FILE -n stats`, every measure against libebur128 alone on one thread
# (bench/ebur128-alone.c, true peak on) and ffmpeg's ebur128 filter; then a
# folder of 10,000 small files. Paired runs: the programs of a row take
# turns, each figure is the median of the rounds; page cache warm, and cold
# (the file's pages dropped before each run, bench/DropPageCache.cpp).
#   bench/scan.sh [BUILD_DIR]     (needs time, sox, ffmpeg, libebur128-dev)
# The machine may be shared: say so beside the figures.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/common.sh
build=${1:-build}
dir=${KELVORIN_BENCH_DIR:-/tmp/kelvorin-bench}/scan
rounds=${KELVORIN_BENCH_ROUNDS:-3}
report=$PWD/$build/app/kelvorin-report
drop=$PWD/$build/bench/drop-page-cache
mkdir -p "$dir"
cc -O2 -o "$dir/ebur128-alone" bench/ebur128-alone.c -lebur128 -lm

# 15 minutes of 24-bit stereo at 48 kHz (259 MB), the file the targets are
# set against; KELVORIN_SCAN_SECONDS makes it longer or shorter (3728.27 s:
# 1 GiB).
seconds=${KELVORIN_SCAN_SECONDS:-943}
big=$dir/tone-24bit-2ch-${seconds}s.wav
# A tone in one channel and noise in the other, so that no measure meets
# only silence.
[ -s "$big" ] || sox -n -r 48000 -b 24 -c 2 "$big" synth "$seconds" sine 997 whitenoise vol 0.5 2>/dev/null

# run LABEL cold|warm FILE COMMAND...: one timed run; appends "wall peak-KiB
# cpu" (cpu: user + system seconds, which a loaded machine inflates less).
run() {
  local label=$1 cache=$2 file=$3; shift 3
  [ "$cache" = cold ] && printf '%s\0' "$file" | "$drop"
  /usr/bin/time -f '%e %M %U %S' -o "$dir/time" "$@" >/dev/null 2>&1 || true
  awk '{ printf "%s %s %.2f\n", $1, $2, $3 + $4 }' "$dir/time" >>"$dir/$label.$cache"
}
wall() { cut -d' ' -f1 "$dir/$1" | median; }
peak() { cut -d' ' -f2 "$dir/$1" | sort -n | tail -n 1; }
cpu() { cut -d' ' -f3 "$dir/$1" | median; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

rm -f "$dir"/*.warm "$dir"/*.cold
cat "$big" >/dev/null
for cache in warm cold; do
  for _ in $(seq "$rounds"); do
    run md5sum $cache "$big" md5sum "$big"
    run scan-levels $cache "$big" "$report" --scan --no-loudness "$big"
    run sox-stats $cache "$big" sox "$big" -n stats
    run scan-all $cache "$big" "$report" --scan "$big"
    run ebur128-alone $cache "$big" "$dir/ebur128-alone" "$big"
    run ffmpeg-ebur128 $cache "$big" ffmpeg -nostats -i "$big" -af ebur128=peak=true -f null -
  done
done

echo "$(du -m "$big" | cut -f1) MB 24-bit stereo file, median of $rounds paired rounds:"
echo
echo "| command | warm | cold | CPU (warm) | peak memory |"
echo "|---|---|---|---|---|"
for label in md5sum scan-levels sox-stats scan-all ebur128-alone ffmpeg-ebur128; do
  printf '| %s | %s s | %s s | %s s | %d MiB |\n' "$label" "$(wall $label.warm)" "$(wall $label.cold)" \
    "$(cpu $label.warm)" $(( $(peak $label.warm) / 1024 ))
done
echo
echo "scan-levels / md5sum (wall): $(ratio "$(wall scan-levels.warm)" "$(wall md5sum.warm)") (target at most 1.1)"
echo "scan-all / md5sum (wall): $(ratio "$(wall scan-all.warm)" "$(wall md5sum.warm)") (target at most 1.5)"
echo "scan-all / ffmpeg ebur128 (wall): $(ratio "$(wall scan-all.warm)" "$(wall ffmpeg-ebur128.warm)") (target at most 0.25)"
echo "scan-all / ffmpeg ebur128 (CPU): $(ratio "$(cpu scan-all.warm)" "$(cpu ffmpeg-ebur128.warm)") (target at most 0.6)"
echo "scan-all / libebur128 alone (wall): $(ratio "$(wall scan-all.warm)" "$(wall ebur128-alone.warm)")"
echo "scan-all peak memory: $(( $(peak scan-all.warm) / 1024 )) MiB (target at most 32)"

# 10,000 files of 20 ms 16-bit stereo, made as bench/many-files.sh makes them.
many=$dir/many
count=10000
make_small_files "$PWD/$build" "$many" $count
(cd "$many" && for i in $(seq 1 $count); do printf '%s\0' "$i.wav"; done) >"$dir/list"
(cd "$many" && for i in $(seq 1 1000); do printf '%s\0' "$i.wav"; done) >"$dir/list1000"
cd "$many"
for _ in $(seq "$rounds"); do
  run folder-scan warm "$dir/list" "$report" --scan --files-from "$dir/list" -0
  run folder-levels warm "$dir/list" "$report" --scan --no-loudness --files-from "$dir/list" -0
  run folder-md5sum warm "$dir/list" sh -c "xargs -0 md5sum <'$dir/list'"
  run folder-sox-1000 warm "$dir/list" sh -c "xargs -0 -n1 -I{} sox {} -n stats <'$dir/list1000'"
done
echo
echo "10,000 files of 20 ms (3572 bytes), page cache warm, median of $rounds:"
echo
echo "| command | wall time | CPU | peak memory |"
echo "|---|---|---|---|"
for label in folder-scan folder-levels folder-md5sum folder-sox-1000; do
  printf '| %s | %s s | %s s | %d MiB |\n' "$label" "$(wall $label.warm)" "$(cpu $label.warm)" \
    $(( $(peak $label.warm) / 1024 ))
done
echo "(folder-sox-1000: sox stats on the first 1,000 files, one process each)"
echo "folder-scan / folder-md5sum (wall): $(ratio "$(wall folder-scan.warm)" "$(wall folder-md5sum.warm)") (target at most 2)"
