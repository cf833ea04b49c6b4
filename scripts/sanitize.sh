#!/usr/bin/env bash
# Builds everything with clang under AddressSanitizer, UndefinedBehaviorSanitizer
# and the standard library's assertions (the build the fuzzer shares), and
# runs the unit tests, each program once, with the leak check, and the other
# checks through ctest; then builds what runs on many threads with
# ThreadSanitizer and runs it (kelvorin-report --jobs, the scan).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/sanitizer-build.sh
dir=build-sanitize
export UBSAN_OPTIONS=print_stacktrace=1 ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
bash scripts/run-unit-suites.sh "$dir"
ctest --test-dir "$dir" --output-on-failure -j"$(nproc)" -LE 'integration|unit'

# kelvorin-report --jobs and the scan of one file on several threads: the
# inspection, the file layer, the chunk-id decoder and the scan's meters on
# many threads at once. Any report fails the run. Only what runs here is
# built, each source alone: the libraries and the window's toolkit-free
# part among them, so that a source that leans on another's includes fails
# here.
tsan_dir=build-tsan
source scripts/configure.sh
configure_preset tsan "$tsan_dir"
cmake --build "$tsan_dir" -j"$(nproc)" --target report_tests audio_scan_tests kelvorin-report make-demo-wave \
  kelvorin_window
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
"$tsan_dir/tests/app/report_tests" --gtest_brief=1 --gtest_filter='*Report*:*InOrder*'
"$tsan_dir/tests/scan/audio_scan_tests" --gtest_brief=1 \
  --gtest_filter='*Stretches*:*TruePeakAcrossTheEdge*:*Envelope*'
# The real program over real files on four workers, chunk ids that go
# through the CP932 decoder included.
tsan_work=$(mktemp -d "${TMPDIR:-/tmp}/kelvorin-tsan.XXXXXX")
trap 'rm -rf "$tsan_work"' EXIT
for i in $(seq 1 40); do
  "$tsan_dir/tools/make-demo-wave" "$tsan_work/$i.wav" 16 1 0.01 440
  printf 'RIFF\0\0\0\0WAVEfmt \020\0\0\0\001\0\001\0\100\037\0\0\100\037\0\0\001\0\010\0\203\146\201\133\002\0\0\0ab' \
    >"$tsan_work/id-$i.wav"
done
find "$tsan_work" -name '*.wav' -print0 |
  "$tsan_dir/app/kelvorin-report" --files-from - -0 --jobs 4 --json >/dev/null ||
  [ $? -eq 1 ]
echo "ThreadSanitizer: no report"
