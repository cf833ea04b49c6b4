#!/usr/bin/env bash
# check-corpus.sh KELVORIN_REPORT TOOLS_DIR [--update]
# Makes the fixture corpus and runs all of it through kelvorin-report in one
# call each for text and JSON Lines, then draws every file's strip, and
# compares the lot with the expected outputs kept beside this script. With
# --update it writes them instead: look at the difference before committing.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
report=$(realpath "$1")
tools=$2
update=${3:-}
work=$(mktemp -d "${TMPDIR:-/tmp}/kelvorin-corpus.XXXXXX")
trap 'rm -rf "$work"' EXIT
export TZ=UTC LC_ALL=C.UTF-8

bash "$here/make-corpus.sh" "$tools" "$work/corpus"
cd "$work/corpus"
# Some files are rejected by design: the call's status is 1.
status=0
"$report" --files-from list >"$work/report.txt" 2>"$work/report.err" || status=$?
[ "$status" -eq 1 ] || { echo "FAIL the text run's exit status: $status, expected 1" >&2; exit 1; }
status=0
"$report" --json --files-from list >"$work/report.jsonl" 2>/dev/null || status=$?
[ "$status" -eq 1 ] || { echo "FAIL the JSON run's exit status: $status, expected 1" >&2; exit 1; }
# The picture of each file, as a checksum of its PNG.
while IFS= read -r name; do
  printf '%s  %s\n' "$("$report" --plot - "$name" | sha256sum | cut -d' ' -f1)" "$name"
done <list >"$work/plots.sha256"

outputs=(report.txt report.jsonl plots.sha256)
if [ "$update" = --update ]; then
  for output in "${outputs[@]}"; do cp "$work/$output" "$here/expected-$output"; done
  echo "check-corpus.sh: wrote the expected outputs of $(wc -l <list) files"
  exit 0
fi
failures=0
for output in "${outputs[@]}"; do
  if ! cmp -s "$here/expected-$output" "$work/$output"; then
    echo "FAIL $output differs from expected-$output:" >&2
    diff "$here/expected-$output" "$work/$output" | head -n 40 >&2 || true
    failures=$((failures + 1))
  fi
done
[ "$failures" -eq 0 ] || exit 1
echo "ok   $(wc -l <list) files: text, JSON and pictures as expected"
