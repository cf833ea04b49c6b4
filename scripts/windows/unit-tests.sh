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

cd "$root"
[ -z "${windows_check_alone:-}" ] || finish_checks
