#!/usr/bin/env bash
# 1. The toolkit-free unit tests and the tests of the Windows layers, under Wine.
# Part of windows-check.sh; run alone, it does the shared set-up first
# (scripts/windows/common.sh) and ends with PASS or FAIL.
if [ -z "${windows_check_common:-}" ]; then
  set -euo pipefail
  source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
  windows_check_alone=yes
fi
cd "$root"
tests_started=$SECONDS
# Each test program once, not one Wine start per test.
if bash scripts/run-unit-suites.sh "$win_dir" >"$work/unit-tests.log" 2>&1; then
  echo "ok   unit tests under Wine: $(sed -n 's/^PASS: //p' "$work/unit-tests.log") ($((SECONDS - tests_started)) s)"
else
  cat "$work/unit-tests.log" >&2
  fail "unit tests under Wine"
fi
# Chunk ids and text decode alike whatever the system's code page: the
# tests of names and text once more on a Western system (1252).
if bash scripts/run-unit-suites.sh "$win_dir" -- KELVORIN_WINE_LANG=en_US.UTF-8 \
     'GTEST_FILTER=*FormatName*:*Container*:*ChunkText*:*DecodeChunkId*:*ChunkDetails*' \
     >"$work/unit-tests-1252.log" 2>&1; then
  echo "ok   names and text under Wine at code page 1252: $(sed -n 's/^PASS: //p' "$work/unit-tests-1252.log")"
else
  cat "$work/unit-tests-1252.log" >&2
  fail "names and text under Wine at code page 1252"
fi

cd "$root"
[ -z "${windows_check_alone:-}" ] || finish_checks
