#!/usr/bin/env bash
# make-corpus.sh TOOLS_DIR OUT_DIR: writes the fixture corpus from the rows
# beside this script into OUT_DIR (made anew), and the list of its files, in
# row order, to OUT_DIR/list. TOOLS_DIR holds make-wave and make-demo-wave.
# Every file gets one date, so that its report's date line never moves.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tools=$(cd "$1" && pwd)
out=$2
rm -rf "$out"
mkdir -p "$out"
cd "$out"
: >list
while IFS= read -r line; do
  case $line in '' | '#'*) continue ;; esac
  read -r name kind args <<<"$line"
  case $kind in
    tone) "$tools/make-demo-wave" "$name" $args >/dev/null ;;
    bytes) "$tools/make-wave" "$name" "$args" ;;
    writer)
      command=$(awk -v name="$args" '$1 == name { sub(/^[^ ]+ +/, ""); print; exit }' "$here/../support/writers.list")
      [ -n "$command" ] || { echo "make-corpus.sh: $name: no writer '$args'" >&2; exit 2; }
      OUT=$name DURATION=0.2 bash -c "$command" </dev/null ;;
    *) echo "make-corpus.sh: $name: no kind '$kind'" >&2; exit 2 ;;
  esac
  [ -f "$name" ] || { echo "make-corpus.sh: $name was not written" >&2; exit 1; }
  touch -d '2024-01-02 03:04:05 UTC' "$name"
  printf '%s\n' "$name" >>list
done <"$here/rows"
