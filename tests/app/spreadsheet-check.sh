#!/usr/bin/env bash
# The CSV table as a spreadsheet reads it: LibreOffice Calc imports it as
# UTF-8, as Excel does on seeing the byte-order mark, and writes it back.
# The byte-order mark must not stay in the first heading, and a Japanese
# path with a comma and quotation marks, and every row, must come through
# intact. (Calc's import without a character set reads the table as
# Windows-1252 whatever the mark says, so the test names UTF-8.)
#   spreadsheet-check.sh [--install] KELVORIN_REPORT MAKE_DEMO_WAVE
#     --install: install LibreOffice first when it is missing; without it a
#     machine without LibreOffice skips the check (exit status 77)
set -uo pipefail
install=no
if [ "${1:-}" = --install ]; then install=yes; shift; fi
report=$(realpath "$1")
make_wave=$(realpath "$2")
if ! command -v soffice >/dev/null && [ $install = yes ]; then
  bash "$(dirname "$0")/../../scripts/install-deps.sh" --spreadsheet >/dev/null
fi
command -v soffice >/dev/null || { echo "SKIP: LibreOffice is not installed (install-deps.sh --spreadsheet)"; exit 77; }
command -v python3 >/dev/null || { echo "SKIP: python3 is not installed"; exit 77; }
work=$(mktemp -d "${TMPDIR:-/tmp}/kelvorin-spreadsheet.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
# LibreOffice keeps its profile under HOME: a fresh one, and no other
# instance to hand the work to.
export HOME=$work/home
mkdir archive
"$make_wave" archive/tone.wav 16 2 0.2 440 >/dev/null
cp archive/tone.wav 'archive/録音, "一".wav'
head -c 3000 archive/tone.wav >archive/cut.wav
"$report" --csv archive/*.wav >table.csv
status=$?
[ $status -le 1 ] || { echo "FAIL kelvorin-report --csv exited with $status"; exit 1; }

# Filter options: comma, double quote, UTF-8 (76).
soffice --headless --infilter='CSV:44,34,76' --convert-to ods --outdir ods table.csv >import.log 2>&1
soffice --headless --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76' --outdir back ods/table.ods \
  >export.log 2>&1
[ -s back/table.csv ] || { echo "FAIL LibreOffice did not convert the table"; cat import.log export.log; exit 1; }
python3 - table.csv back/table.csv <<'PY'
import csv, sys
ours = list(csv.reader(open(sys.argv[1], encoding='utf-8-sig', newline='')))
calc = list(csv.reader(open(sys.argv[2], encoding='utf-8', newline='')))
problems = []
if calc[0] != ours[0]:
    problems.append('headings: %r' % calc[0][:3])
if len(calc) != len(ours):
    problems.append('%d rows, not %d' % (len(calc), len(ours)))
if sorted(row[0] for row in calc[1:]) != sorted(row[0] for row in ours[1:]):
    problems.append('paths: %r' % sorted(row[0] for row in calc[1:]))
verdicts = {row[0]: row[1] for row in calc[1:]}
if verdicts.get('archive/cut.wav') != 'damaged' or verdicts.get('archive/録音, "一".wav') != 'whole':
    problems.append('verdicts: %r' % verdicts)
if problems:
    print('FAIL the table as LibreOffice Calc reads it: ' + '; '.join(problems))
    sys.exit(1)
print('ok   the table read by LibreOffice Calc: %d rows, the Japanese path intact' % (len(calc) - 1))
PY
