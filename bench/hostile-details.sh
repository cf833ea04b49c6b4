#!/usr/bin/env bash
# Peak resident memory of kelvorin-report reading the details of hostile
# chunks: a cue chunk claiming a million points (and one holding them), a
# LIST of a million INFO items, a million adtl labels, a smpl claiming a
# million loops, an iXML document of 64 MiB and an INFO text of 16 MiB.
# Lists keep 1,000 entries, texts 64 KiB and an iXML body 1 MiB, so what the
# program holds must not grow with what a chunk claims or holds (the goal:
# 32 MiB at most in every mode, as for a million empty chunks).
#   bench/hostile-details.sh [BUILD_DIR]      (needs the package time)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
report=$build/app/kelvorin-report
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

# Each file: the 48 kHz 16-bit mono format, the hostile chunks, then 8 bytes
# of data (tools/MakeWave.cpp reads the statements).
write() {  # NAME STATEMENTS
  "$build/tools/make-wave" "$dir/$1" "header 1 48000 16; $2; chunk data 8; bytes 8 0; riff"
}
# A cue point of id and position N, in the data chunk from its start.
point() { echo "le32 $1; le32 $1; text data; le32 0; le32 0; le32 $1"; }
# "cue " has a blank in its id: \x20.
write cue-claims-a-million.wav "chunk cue\x20 28; le32 1000000; $(point 1)"
write cue-of-a-million.wav "chunk cue\x20 $((4 + 24 * 1000000)); le32 1000000; repeat 1000000; $(point i); end"
write info-of-a-million.wav "chunk LIST $((4 + 10 * 1000000)); text INFO; repeat 1000000; chunk INAM 2; text ab; end"
# A thousand cue points, then a million labels naming cue ids 0 to 1999 in turn.
write adtl-of-a-million.wav "chunk cue\x20 $((4 + 24 * 1000)); le32 1000; repeat 1000; $(point i); end
  chunk LIST $((4 + 14 * 1000000)); text adtl; repeat 500; repeat 2000; chunk labl 6; le32 i; text ab; end; end"
write smpl-claims-a-million.wav "chunk smpl 36; le32 0; le32 0; le32 20833; le32 60; le32 0; le32 0; le32 0
  le32 1000000; le32 0"
# Bodies of "x" (0x78) and "y" (0x79).
write ixml-of-64-mib.wav \
  "chunk iXML $((14 + (64 << 20) + 16)); text <BWFXML><NOTE>; bytes $((64 << 20)) 0x78; text </NOTE></BWFXML>"
write info-text-of-16-mib.wav \
  "chunk LIST $((4 + 8 + (16 << 20))); text INFO; chunk ICMT $((16 << 20)); bytes $((16 << 20)) 0x79"

printf '%-28s %-10s %10s %12s %12s\n' "file" "call" "wall s" "peak MiB" "output KiB"
measure() {
  local file=$1 label=$2
  shift 2
  /usr/bin/time -f '%e %M' -o "$dir/time" "$report" "$@" "$dir/$file" >"$dir/out" 2>/dev/null || true
  read -r wall kib <"$dir/time"
  printf '%-28s %-10s %10s %12.1f %12d\n' "${file%.wav}" "$label" "$wall" \
    "$(awk -v k="$kib" 'BEGIN { print k / 1024 }')" "$(($(stat -c %s "$dir/out") / 1024))"
}
for file in cue-claims-a-million.wav cue-of-a-million.wav info-of-a-million.wav adtl-of-a-million.wav \
            smpl-claims-a-million.wav ixml-of-64-mib.wav info-text-of-16-mib.wav; do
  measure "$file" text
  measure "$file" --details --details
  measure "$file" --json --json
done
