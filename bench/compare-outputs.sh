#!/usr/bin/env bash
# Runs two builds of kelvorin-report over one corpus of WAVE files and reports
# every run whose standard output, standard error, exit status or PNG differs:
# a refactoring must leave all of them byte for byte as they were. Pictures
# are compared by their pixels (two PNG encoders write the same pixels in
# different bytes): a differing picture is reported with the count of
# pixels that differ, and "pixels: ..." lines list where (the first few).
#   bench/compare-outputs.sh OLD_REPORT NEW_REPORT [WORKDIR]
# Needs sox, ffmpeg, sndfile-convert and ImageMagick. Takes the fuzz corpus
# kept in tests/fuzz/corpus, and adds what the last fuzz.sh run found
# (build-sanitize/fuzz-run/inspect) when present
# (KELVORIN_FUZZ_CORPUS names another). Prints one line per difference and
# "N runs, M differences"; exits 1 when any run differed.
set -euo pipefail
if [ $# -lt 2 ] || [ $# -gt 3 ]; then
  echo "usage: $0 OLD_REPORT NEW_REPORT [WORKDIR]" >&2
  exit 2
fi
for binary in "$1" "$2"; do
  [ -x "$binary" ] || { echo "$0: not an executable: $binary" >&2; exit 2; }
done
old=$(realpath "$1")
new=$(realpath "$2")
# The hand-made files come from the tool beside the new build.
make_bytes=${KELVORIN_MAKE_WAVE:-$(realpath "$(dirname "$new")/../tools/make-wave")}
[ -x "$make_bytes" ] || { echo "$0: no make-wave beside $new (KELVORIN_MAKE_WAVE names one)" >&2; exit 2; }
root=$(cd "$(dirname "$0")/.." && pwd)
if [ $# -eq 3 ]; then
  work=$(realpath "$3")  # kept afterwards, to look into
else
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
fi
# The report shows each file's date in local time, and an older build draws
# the picture with Qt without a display: the same environment for both.
export TZ=UTC LC_ALL=C.UTF-8 QT_QPA_PLATFORM=offscreen
unset DISPLAY WAYLAND_DISPLAY
rm -rf "$work/files" "$work/out"
mkdir -p "$work/files" "$work/out/old" "$work/out/new"
cd "$work/files"

# --- Files written by other programs ------------------------------------------
# maybe NAME COMMAND...: a file a converter may not support here (GSM) is left
# out with a note rather than ending the run.
maybe() {
  local name=$1; shift
  "$@" >/dev/null 2>&1 || { echo "note: $name not made ($1 failed)" >&2; rm -f "$name"; }
}
# -R: sox dithers with a fixed seed, so every run sees the same samples.
sox -R -V1 -n -r 44100 -c 2 -b 16 src-2ch.wav synth 0.2 sine 440 sine 660
sox -R -V1 -n -r 8000 -c 1 -b 16 src-1ch.wav synth 0.2 sine 440
sox -R -V1 -n -r 48000 -c 4 -b 16 src-4ch.wav synth 0.1 sine 440
sox -R -V1 -n -r 48000 -c 6 -b 16 src-6ch.wav synth 0.1 sine 440
for src in src-1ch src-2ch src-6ch; do
  for enc in "-b 8" "-b 16" "-b 24" "-b 32" "-e floating-point -b 32" "-e floating-point -b 64" \
             "-e mu-law" "-e a-law" "-e ima-adpcm" "-e ms-adpcm"; do
    maybe "sox-$src${enc// /}.wav" sox -R -V1 $src.wav $enc "sox-$src${enc// /}.wav"
  done
done
maybe sox-4ch.wav sox -R src-4ch.wav sox-4ch.wav
maybe sox-gsm.wav sox -R src-1ch.wav -e gsm-full-rate sox-gsm.wav
for src in src-1ch src-2ch src-4ch src-6ch; do
  for codec in pcm_u8 pcm_s16le pcm_s24le pcm_s32le pcm_f32le pcm_f64le pcm_mulaw pcm_alaw adpcm_ima_wav adpcm_ms; do
    maybe "ff-$src-$codec.wav" ffmpeg -nostdin -y -i $src.wav -c:a $codec "ff-$src-$codec.wav"
  done
done
maybe ff-gsm.wav ffmpeg -nostdin -y -i src-1ch.wav -c:a libgsm_ms ff-gsm.wav
maybe ff-bext.wav ffmpeg -nostdin -y -i src-2ch.wav -write_bext 1 ff-bext.wav
maybe ff-bitexact.wav ffmpeg -nostdin -y -i src-2ch.wav -bitexact ff-bitexact.wav
maybe ff-rf64-auto.wav ffmpeg -nostdin -y -i src-2ch.wav -rf64 auto ff-rf64-auto.wav
maybe ff-rf64-always.wav ffmpeg -nostdin -y -i src-2ch.wav -rf64 always ff-rf64-always.wav
for enc in pcmu8 pcm16 pcm24 pcm32 float32 float64 ulaw alaw ima-adpcm ms-adpcm; do
  for src in src-1ch src-2ch; do
    maybe "sf-$src-$enc.wav" sndfile-convert -$enc $src.wav "sf-$src-$enc.wav"
  done
done
maybe sf-gsm.wav sndfile-convert -gsm610 src-1ch.wav sf-gsm.wav  # mono only
maybe sf-2ch.rf64 sndfile-convert src-2ch.wav sf-2ch.rf64
maybe sf-6ch.wavex sndfile-convert src-6ch.wav sf-6ch.wavex
maybe sf-6ch-float.rf64 sndfile-convert -float32 src-6ch.wav sf-6ch-float.rf64

# --- Hand-made files: the edges and lies a reader must survive ------------------
# Hand-made files are described statement by statement to tools/make-wave
# (header, chunk, le16, le32, bytes, text).
"$make_bytes" empty.wav 'bytes 0'
"$make_bytes" 44-bytes.wav 'bytes 44'
"$make_bytes" 45-bytes.wav 'bytes 45'
"$make_bytes" no-riff.wav 'text RIFX; bytes 60'
"$make_bytes" no-wavefmt.wav 'text RIFF; le32 0; text WAVEfmtx; bytes 60'
"$make_bytes" fmt-size-18.wav 'header 2 44100 16 176400 4 18; le16 0; chunk data 8; bytes 8'
"$make_bytes" odd-data-no-pad.wav 'header 1 8000 16; chunk data 5; bytes 5; chunk junk 4; bytes 4'
"$make_bytes" odd-data-padded.wav 'header 1 8000 16; chunk data 5; bytes 6; chunk junk 4; bytes 4'
"$make_bytes" odd-junk-padded.wav 'header 1 8000 8; chunk junk 7; bytes 8; chunk data 3; bytes 3'
"$make_bytes" odd-junk-nine-after-data.wav 'header 1 8000 8; chunk junk 7; bytes 7; chunk data 3; bytes 3; bytes 9'
"$make_bytes" nine-after-data.wav 'header 1 8000 8; chunk data 4; bytes 4; bytes 9'
"$make_bytes" negative-size.wav 'header 2 44100 16; chunk junk -8; bytes 20'
"$make_bytes" data-declares-more.wav 'header 2 44100 16; chunk data 2147483647; bytes 100'
"$make_bytes" cut-in-chunk-header.wav 'header 2 44100 16; chunk data 8; bytes 8; text LI'
"$make_bytes" cut-in-chunk-size.wav 'header 2 44100 16; chunk data 8; bytes 8; text LIST; le16 9'
"$make_bytes" no-channels-no-rate.wav 'header 0 0 16 0 0; chunk data 8; bytes 8'
"$make_bytes" contradicting-fields.wav 'header 1 11025 12 16537 2; chunk data 4; bytes 4'
"$make_bytes" list-after-data.wav 'header 2 44100 16; chunk data 16; bytes 16; chunk LIST 26; text INFOISFT; le32 13; text kelvorin\0\0\0\0\0\0'
"$make_bytes" fact-and-list.wav 'header 2 44100 16; chunk fact 4; le32 1000; chunk data 16; bytes 16; chunk LIST 10; bytes 10'
"$make_bytes" odd-chunk-ids.wav 'header 1 8000 8; text \x89\xb9ab; le32 2; bytes 2; text \x00\n\x7f\x82; le32 2; bytes 2; text \x80\xa0\xfd\xff; le32 2; bytes 2; chunk data 2; bytes 2'
"$make_bytes" empty-chunks.wav 'header 1 8000 8; chunk junk 0; chunk data 0; chunk junk 0'
# Paths are shown as given: a Japanese name, a space, a byte that is not UTF-8.
cp src-2ch.wav 音声ファイル.wav
cp src-1ch.wav 'two words.wav'
cp src-1ch.wav $'not-utf8-\xff.wav'
mkdir fuzz
cp -t fuzz "$root"/tests/fuzz/corpus/*
corpus=${KELVORIN_FUZZ_CORPUS:-$root/build-sanitize/fuzz-run/inspect}
if [ -d "$corpus" ]; then
  find "$corpus" -maxdepth 1 -type f -exec cp -n -t fuzz {} +
fi
mkdir folder.wav

# --- Running both builds --------------------------------------------------------
mapfile -d '' files < <(find . -type f -printf '%P\0' | LC_ALL=C sort -z)
files+=(folder.wav missing.wav "")
printf '%s\0' "${files[@]}" >"$work/list0"
runs=0
differences=0
differ() { echo "$1 [$2]: $3"; differences=$((differences + 1)); }

# once SIDE BINARY STDIN ARG...: one run, its outputs kept under out/SIDE/. The
# picture goes to the same path for both builds (an error naming it reads the
# same), then is moved aside.
once() {
  local side=$1 binary=$2 input=$3; shift 3
  local status=0
  rm -f "$work/plot.png"
  "$binary" "$@" <"$input" >"$work/out/$side/stdout" 2>"$work/out/$side/stderr" || status=$?
  echo "$status" >"$work/out/$side/status"
  rm -f "$work/out/$side/png"
  [ ! -e "$work/plot.png" ] || mv "$work/plot.png" "$work/out/$side/png"
}
# same_pixels OLD NEW: both are PNG files of the same size and pixels. Says
# how many pixels differ, and the first of them, when they do not.
same_pixels() {
  cmp -s "$1" "$2" && return 0
  local a b count
  a=$(convert "$1" -depth 8 rgb:- 2>/dev/null | od -An -v -tx1 -w3) || return 1
  b=$(convert "$2" -depth 8 rgb:- 2>/dev/null | od -An -v -tx1 -w3) || return 1
  [ "$(identify -format %wx%h "$1")" = "$(identify -format %wx%h "$2")" ] || { echo "sizes differ"; return 1; }
  local width
  width=$(identify -format %w "$1")
  count=$(paste -d'|' <(echo "$a") <(echo "$b") | awk -F'|' -v w="$width" '
    $1 != $2 { n++; if (n <= 6) where = where sprintf(" (%d,%d)%s->%s", (NR - 1) % w, int((NR - 1) / w), $1, $2) }
    END { printf "%d%s", n, where }')
  [ "${count%% *}" = 0 ] && return 0
  echo "$count"
  return 1
}
# compare LABEL MODE STDIN ARG...: both builds, then each output byte for byte
# (pixel for pixel for a picture).
compare() {
  local label=$1 mode=$2 input=$3; shift 3
  once old "$old" "$input" "$@"
  once new "$new" "$input" "$@"
  runs=$((runs + 1))
  local o=$work/out/old n=$work/out/new
  local so sn
  so=$(cat "$o/status") sn=$(cat "$n/status")
  [ "$so" = "$sn" ] || differ "$label" "$mode" "exit status $so, now $sn"
  if [ "$mode" = "plot -" ]; then
    local pixels
    pixels=$(same_pixels "$o/stdout" "$n/stdout") || differ "$label" "$mode" "picture on stdout differs: $pixels"
  else
    cmp -s "$o/stdout" "$n/stdout" || differ "$label" "$mode" "stdout differs"
  fi
  # A wrong call (status 2) may word its complaint anew; an inspection may not.
  [ "$so" = 2 ] && [ "$sn" = 2 ] || cmp -s "$o/stderr" "$n/stderr" || differ "$label" "$mode" "stderr differs"
  if [ -e "$o/png" ] || [ -e "$n/png" ]; then
    local pixels
    if [ ! -e "$o/png" ] || [ ! -e "$n/png" ]; then
      differ "$label" "$mode" "PNG missing on one side"
    else
      pixels=$(same_pixels "$o/png" "$n/png") || differ "$label" "$mode" "PNG pixels differ: $pixels"
    fi
  fi
}

for f in "${files[@]}"; do
  label=${f:-'""'}
  compare "$label" text /dev/null "$f"
  compare "$label" json /dev/null --json "$f"
  compare "$label" plot /dev/null --plot "$work/plot.png" "$f"
done
compare src-2ch.wav "plot -" /dev/null --plot - src-2ch.wav
compare src-2ch.wav "plot --size" /dev/null --plot "$work/plot.png" --size 97x31 src-2ch.wav
compare "all files" text /dev/null "${files[@]}"
compare "all files" json /dev/null --json "${files[@]}"
compare "all files" "--files-from - -0" "$work/list0" --files-from - -0
compare "all files" "--files-from - -0 --json --jobs 3" "$work/list0" --files-from - -0 --json --jobs 3
# Wrong calls and the help: exit status and stdout must hold.
compare "(none)" "no argument" /dev/null
compare "(none)" --help /dev/null --help
compare "(none)" --version /dev/null --version
compare "(none)" "unknown option" /dev/null --frobnicate src-2ch.wav
compare "(none)" "--plot with two paths" /dev/null --plot "$work/plot.png" src-1ch.wav src-2ch.wav

echo "$runs runs, $differences differences"
[ "$differences" -eq 0 ]
