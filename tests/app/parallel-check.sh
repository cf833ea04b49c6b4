#!/usr/bin/env bash
# A header check is a pure map over paths, so GNU parallel may split a list
# among job slots (and machines) and gather the JSON Lines in input order:
# here two job slots on this machine (-S 2/:, the README's --sshlogin form
# with no other host), blocks of the find -print0 list piped to each, and the
# result must be byte for byte what one call prints.
#   parallel-check.sh KELVORIN_REPORT MAKE_DEMO_WAVE
set -uo pipefail
report=$1
make_wave=$2
command -v parallel >/dev/null || { echo "SKIP: GNU parallel is not installed"; exit 77; }
work=$(mktemp -d "${TMPDIR:-/tmp}/kelvorin-parallel.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/archive" "$work/archive/sub dir"
cd "$work/archive"
"$make_wave" tone-16.wav 16 2 0.05 440 >/dev/null
"$make_wave" tone-8.wav 8 1 0.05 440 >/dev/null
"$make_wave" tone-24.wav 24 2 0.05 440 >/dev/null
printf 'RIFX%060d' 0 >rejected.wav
for i in $(seq 1 150); do
  cp tone-16.wav "sub dir/録音 $i.wav"
  cp tone-24.wav "t$i.wav"
done
cd "$work"
find archive -name '*.wav' -print0 >list

"$report" --json --files-from - -0 <list >single.jsonl 2>single.err
single_status=$?
parallel --will-cite --pipe --recend '\0' --block 4k -k -S 2/: --joblog jobs.log \
  "$report" --json --files-from - -0 <list >parallel.jsonl 2>parallel.err
jobs=$(($(wc -l <jobs.log) - 1))

failures=0
[ "$single_status" -eq 1 ] || { echo "FAIL: one call ended with $single_status, expected 1 (a rejected file)"; failures=1; }
[ "$jobs" -ge 2 ] || { echo "FAIL: parallel ran $jobs job(s); the list should have been split"; failures=1; }
if ! cmp -s single.jsonl parallel.jsonl; then
  echo "FAIL: the gathered JSON Lines differ from one call's"
  diff single.jsonl parallel.jsonl | head -n 5
  failures=1
fi
[ "$(wc -l <single.jsonl)" -eq 304 ] || { echo "FAIL: $(wc -l <single.jsonl) lines for 304 files"; failures=1; }
if [ $failures -eq 0 ]; then
  echo "PASS: $jobs jobs on two slots gave one call's $(wc -l <single.jsonl) lines, in order"
fi
exit $failures
