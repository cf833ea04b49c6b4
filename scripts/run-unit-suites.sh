#!/usr/bin/env bash
# Runs each GoogleTest program of a build once, all its tests in one process,
# with the environment and folder ctest would give it. ctest starts one
# process per test; under the sanitizers or Wine a start costs most of a
# second, so the whole suite in one process per program takes seconds where
# ctest takes minutes. Programs run two at a time; a failing one prints its
# output and fails the run.
#   run-unit-suites.sh BUILD_DIR [-- ENV_ASSIGNMENT ...]
# ENV_ASSIGNMENTs (NAME=VALUE) are set for every program, before its own.
set -euo pipefail
dir=$1
shift
[ "${1:-}" != -- ] || shift
extra_environment=("$@")
work=$(mktemp -d "${TMPDIR:-/tmp}/kelvorin-suites.XXXXXX")
trap 'rm -rf "$work"' EXIT

# One line per program: its command without the per-test options, its
# environment and its folder, from the tests ctest lists under "unit".
ctest --test-dir "$dir" -L unit --show-only=json-v1 |
  jq -c '[.tests[] | {
            command: [.command[] | select(startswith("--gtest_") | not)],
            environment: [.properties[]? | select(.name == "ENVIRONMENT") | .value[]],
            folder: ([.properties[]? | select(.name == "WORKING_DIRECTORY") | .value] + ["."])[0]
          }] | unique_by(.command) | .[]' >"$work/suites"
[ -s "$work/suites" ] || { echo "run-unit-suites: no unit tests in $dir" >&2; exit 1; }

run_suite() {  # LINE_NUMBER
  local line command=() environment=() folder name started=$SECONDS
  line=$(sed -n "$1p" "$work/suites")
  mapfile -t command < <(jq -r '.command[]' <<<"$line")
  mapfile -t environment < <(jq -r '.environment[]' <<<"$line")
  folder=$(jq -r '.folder' <<<"$line")
  name=$(basename "${command[-1]}")
  if (cd "$folder" && env "${extra_environment[@]}" "${environment[@]}" "${command[@]}" --gtest_brief=1) \
    >"$work/$1.log" 2>&1; then
    echo "ok   $name ($(grep -o '[0-9]* tests\? from [0-9]* test suites\? ran' "$work/$1.log" | tail -n 1), $((SECONDS - started)) s)"
  else
    cat "$work/$1.log"
    echo "FAIL $name"
    return 1
  fi
}
export -f run_suite
export work
failed=0
seq "$(wc -l <"$work/suites")" |
  xargs -P 2 -I{} bash -c "$(declare -p extra_environment); run_suite {}" || failed=1
[ $failed -eq 1 ] ||
  cat "$work"/*.log | awk '/tests? from [0-9]+ test suites? ran/ { tests += $2; programs++ }
                           END { print "PASS: " tests " tests in " programs " programs" }'
exit $failed
