#!/usr/bin/env bash
# Builds everything with AddressSanitizer, UndefinedBehaviorSanitizer and the
# standard library's assertions, and runs the unit tests.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=build-asan
cmake -S . -B "$dir" -DKELVORIN_SANITIZE=ON -DKELVORIN_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build "$dir" -j"$(nproc)"
export UBSAN_OPTIONS=print_stacktrace=1
# The toolkit-free suites also look for leaks.
for suite in tests/inspect/inspect_tests tests/app/app_tests tests/plot/plot_tests; do
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 "$dir/$suite" --gtest_brief=1
done
# Qt and fontconfig keep some memory until exit on purpose, so the whole
# suite runs without the leak check.
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
ctest --test-dir "$dir" --output-on-failure -j"$(nproc)" -LE integration
