#!/usr/bin/env bash
# An archive's ingest check on the real program: the CSV read back by
# Python's csv module with Japanese, comma and quote in a path intact; the
# summary of earlier JSON Lines (a last line cut off among them) equal to
# the run's own summary.
#   ingest-check.sh KELVORIN_REPORT MAKE_DEMO_WAVE
set -uo pipefail
report=$(realpath "$1")
make_wave=$(realpath "$2")
command -v python3 >/dev/null || { echo "SKIP: python3 is not installed"; exit 77; }
work=$(mktemp -d "${TMPDIR:-/tmp}/kelvorin-ingest.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
failures=0
fail() { echo "FAIL $*" >&2; failures=$((failures + 1)); }

mkdir archive
"$make_wave" archive/tone.wav 16 2 0.2 440 >/dev/null
cp archive/tone.wav 'archive/録音, "一".wav'
head -c 3000 archive/tone.wav >archive/cut.wav
printf 'RIFX%060d' 0 >archive/rejected.wav
find archive -name '*.wav' -print0 | sort -z >list

# --- CSV ---
"$report" --csv --files-from list -0 >table.csv
python3 - table.csv <<'PY' || fail "the CSV does not read back"
import csv, sys
raw = open(sys.argv[1], 'rb').read()
assert raw.startswith(b'\xef\xbb\xbf'), 'no byte-order mark'
assert b'\r\n' in raw and raw.count(b'\n') == raw.count(b'\r\n'), 'lines not ended by CR LF'
rows = list(csv.DictReader(open(sys.argv[1], encoding='utf-8-sig', newline='')))
want = ['path', 'verdict', 'pass', 'problems', 'encoding', 'container', 'sample_rate', 'channels', 'bits',
        'frames', 'playable_time', 'damage', 'warnings', 'md5', 'loudness_lufs', 'true_peak_dbtp',
        'loudness_range_lu', 'peak_dbfs', 'clipped_runs', 'dropouts']
assert list(rows[0].keys()) == want, list(rows[0].keys())
by_path = {row['path']: row for row in rows}
assert sorted(by_path) == ['archive/cut.wav', 'archive/rejected.wav', 'archive/tone.wav', 'archive/録音, "一".wav'], sorted(by_path)
japanese = by_path['archive/録音, "一".wav']
assert (japanese['verdict'], japanese['pass'], japanese['sample_rate'], japanese['bits']) == ('whole', 'true', '44100', '16'), japanese
cut = by_path['archive/cut.wav']
assert (cut['verdict'], cut['pass'], cut['damage'], cut['problems']) == ('damaged', 'false', 'truncated', 'damage:truncated'), cut
assert by_path['archive/rejected.wav']['verdict'] == 'rejected'
PY

# --- The summary of earlier runs ---
"$report" --json --summary --files-from list -0 >run.jsonl
tail -n 1 run.jsonl | python3 -c 'import json,sys; s=json.load(sys.stdin)["summary"]; s.pop("options"); print(json.dumps(s, sort_keys=True))' >own.json
# Two shards, the second cut off mid-line as a run stopped while writing.
head -n 2 run.jsonl >shard-1.jsonl
sed -n '3,4p' run.jsonl >shard-2.jsonl
printf '{"path":"archive/half' >>shard-2.jsonl
"$report" --json --summary-of shard-1.jsonl shard-2.jsonl >of.jsonl || fail "--summary-of failed"
python3 -c 'import json,sys; s=json.load(sys.stdin)["summary"]; s.pop("options"); print(json.dumps(s, sort_keys=True))' <of.jsonl >of.json
cmp -s own.json of.json || { fail "--summary-of differs from the run's own summary"; diff own.json of.json >&2; }

# --- A run that resumes ---
for i in $(seq 1 12); do cp archive/tone.wav "archive/take $i.wav"; done
find archive -name '*.wav' -print0 | sort -z >list
"$report" --json --files-from list -0 -j 2 >whole.jsonl
# The first run stopped while writing its fifth line.
head -n 4 whole.jsonl >stopped.jsonl
sed -n 5p whole.jsonl | head -c 120 >>stopped.jsonl
"$report" --json --resume stopped.jsonl --files-from list -0 -j 2 >rest.jsonl
cat <(head -n 4 stopped.jsonl) rest.jsonl | cmp -s - whole.jsonl ||
  fail "the resumed run and its start are not the uninterrupted run"
# Over a finished run nothing is left; a file written since is checked again.
"$report" --json --resume whole.jsonl --files-from list -0 >none.jsonl
[ ! -s none.jsonl ] || fail "a finished run resumed wrote $(wc -l <none.jsonl) lines"
touch -d '2030-01-01 00:00:00' 'archive/take 3.wav'
"$report" --json --resume whole.jsonl --files-from list -0 >again.jsonl
[ "$(python3 -c 'import json,sys; print(" ".join(json.loads(l)["path"] for l in sys.stdin))' <again.jsonl)" = "archive/take 3.wav" ] ||
  fail "the changed file was not the one checked again: $(cat again.jsonl | head -c 300)"

[ "$failures" -eq 0 ] || exit 1
echo "ok   CSV read back; the summary of shards as the run's own; a resumed run as an uninterrupted one"
