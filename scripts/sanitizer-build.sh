#!/usr/bin/env bash
# Configures and builds build-sanitize/: everything, with clang, under
# AddressSanitizer, UndefinedBehaviorSanitizer and the standard library's
# assertions, plus the libFuzzer targets. The unit tests under the sanitizers
# (sanitize.sh) and the fuzzer (fuzz.sh) share this one build.
#   sanitizer-build.sh [TARGET ...]   only these targets (default: all)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/configure.sh
dir=build-sanitize
targets=()
for target in "$@"; do targets+=(--target "$target"); done
# sanitize.sh and fuzz.sh may run side by side: one configure and build at a
# time, for two cmake runs that write one folder's files at once lose some.
mkdir -p "$dir"
exec 9>"$dir/.build-lock"
flock 9
# The sanitize preset: -O1 keeps the fuzzer quick and the stacks readable;
# the tests' own code stays at -O0 (tests/CMakeLists.txt). Line tables are
# all a sanitizer's or the fuzzer's stack needs for files and lines.
configure_preset sanitize "$dir"
cmake --build "$dir" -j"$(nproc)" "${targets[@]}"
