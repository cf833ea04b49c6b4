#!/usr/bin/env bash
# The manual pages format without a troff warning, as `man --warnings` shows
# them on an 80-column terminal.
#   man-check.sh PAGE.1.in...
set -uo pipefail
command -v man >/dev/null || { echo "skip: man is not installed"; exit 77; }
work=$(mktemp -d "${TMPDIR:-/tmp}/kelvorin-man-check.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
for source in "$@"; do
  page=$work/$(basename "${source%.in}")
  sed 's/@[A-Z_]*@/0.0.0/g' "$source" >"$page"
  warnings=$(MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
  if [ -n "$warnings" ]; then
    echo "FAIL $(basename "$source"): $warnings" >&2
    failures=$((failures + 1))
  else
    echo "ok   $(basename "$source")"
  fi
done
[ "$failures" -eq 0 ]
