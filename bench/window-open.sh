#!/usr/bin/env bash
# How long the window takes to appear, from exec to mapped, on the 2 s demo,
# on the 1 GiB file of bench/compare.sh and on files of 10,000, 100,000
# and a million chunks: medians of 5 under Xvfb with a window manager, page
# cache warm.
# With --wine, the Windows program of build-win/ under Wine instead, its
# Wine server kept running between the runs (the demo file's time is then
# mostly Wine's own start).
#   bench/window-open.sh [--wine] [BUILD_DIR]   (needs xvfb, openbox, xdotool)
set -euo pipefail
cd "$(dirname "$0")/.."
wine=no
if [ "${1:-}" = --wine ]; then wine=yes; shift; fi
build=${1:-build}
dir=${KELVORIN_BENCH_DIR:-/tmp/kelvorin-bench}
big="$dir/bench-16bit-2ch-1024MiB.wav"
[ -s "$big" ] || "$build/bench/openfile_bench" --benchmark_filter='BM_InspectAndDraw/1073741824/16' >/dev/null 2>&1

work=$(mktemp -d)
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$work"; }
trap cleanup EXIT
Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp -noreset 3>"$work/display" 2>/dev/null &
pids+=($!)
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$work/display")" XDG_RUNTIME_DIR="$work"
openbox >/dev/null 2>&1 &
pids+=($!)
sleep 0.5

if [ $wine = yes ]; then
  export WINEPREFIX=${WINEPREFIX:-$PWD/build-win/wineprefix} WINEDEBUG=-all
  wineserver -p
  trap 'wineserver -k 2>/dev/null; cleanup' EXIT
fi
# Run in the background: exec, so that the job's process is the program's.
start_window() {
  if [ $wine = yes ]; then
    exec cmake/wine-run.sh build-win/app/kelvorin.exe "Z:${1//\//\\}"
  else
    exec "$build/app/kelvorin" "$1"
  fi
}

open_once() {  # prints milliseconds from exec to the window being mapped
  local start end app
  start=$(date +%s%N)
  start_window "$1" >/dev/null 2>&1 &
  app=$!
  # Polled every 20 ms: xdotool's own --sync looks only every half second,
  # which rounded every time here up to 0.5 s or 1 s.
  until xdotool search --onlyvisible --name '^Kelvorin$' >/dev/null 2>&1; do sleep 0.02; done
  end=$(date +%s%N)
  kill "$app" 2>/dev/null; wait "$app" 2>/dev/null || true
  # Under Wine the window may outlive the killed process for a moment: the
  # next run must not find it.
  for _ in $(seq 100); do
    xdotool search --onlyvisible --name '^Kelvorin$' >/dev/null 2>&1 || break
    sleep 0.05
  done
  echo $(((end - start) / 1000000))
}

median() { sort -n | sed -n 3p; }

# Reports of 30,000, 300,000 and 3 million lines: 10,000, 100,000 and a
# million empty chunks.
for n in 10000 100000 1000000; do
  [ -s "$dir/chunks-$n.wav" ] ||
    "$build/tools/make-wave" "$dir/chunks-$n.wav" "header 2 44100 16; repeat $n; chunk junk 0; end; chunk data 4; bytes 4; riff"
done

cat "$big" >/dev/null
for file in "$build/demo.wav" "$big" "$dir/chunks-10000.wav" "$dir/chunks-100000.wav" "$dir/chunks-1000000.wav"; do
  open_once "$file" >/dev/null  # warm
  times=$(for _ in 1 2 3 4 5; do open_once "$file"; done)
  echo "$(basename "$file"): median $(median <<<"$times") ms of $(tr '\n' ' ' <<<"$times")"
done
