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

python3 - "$dir" <<'PY'
import struct, sys
d = sys.argv[1]
fmt = struct.pack("<4sI HHIIHH", b"fmt ", 16, 1, 1, 48000, 96000, 2, 16)
data = b"data" + struct.pack("<I", 8) + bytes(8)

def chunk(cid, body):
    return cid + struct.pack("<I", len(body)) + body + (b"\0" if len(body) % 2 else b"")

def write(name, *chunks):
    body = b"WAVE" + fmt + b"".join(chunks) + data
    open(f"{d}/{name}", "wb").write(b"RIFF" + struct.pack("<I", len(body)) + body)

point = lambda i: struct.pack("<II4sIII", i, i, b"data", 0, 0, i)
write("cue-claims-a-million.wav", chunk(b"cue ", struct.pack("<I", 1_000_000) + point(1)))
write("cue-of-a-million.wav", chunk(b"cue ", struct.pack("<I", 1_000_000) + b"".join(point(i) for i in range(1_000_000))))
write("info-of-a-million.wav", chunk(b"LIST", b"INFO" + b"INAM\x02\0\0\0ab" * 1_000_000))
write("adtl-of-a-million.wav",
      chunk(b"cue ", struct.pack("<I", 1000) + b"".join(point(i) for i in range(1000))),
      chunk(b"LIST", b"adtl" + b"".join(b"labl\x06\0\0\0" + struct.pack("<I", i % 2000) + b"ab" for i in range(1_000_000))))
write("smpl-claims-a-million.wav", chunk(b"smpl", struct.pack("<9I", 0, 0, 20833, 60, 0, 0, 0, 1_000_000, 0)))
write("ixml-of-64-mib.wav", chunk(b"iXML", b"<BWFXML><NOTE>" + b"x" * (64 << 20) + b"</NOTE></BWFXML>"))
write("info-text-of-16-mib.wav", chunk(b"LIST", b"INFO" + chunk(b"ICMT", b"y" * (16 << 20))))
PY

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
