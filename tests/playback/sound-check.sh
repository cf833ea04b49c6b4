#!/usr/bin/env bash
# sound-check.sh BUILD_DIR
#
# Listens to the real program. Starts a PulseAudio server of its own with a
# null sink and an Xvfb display of its own, opens the kelvorin window on
# generated tones, presses Enter (or clicks 再生！), records the sink's monitor
# with parec and checks the recording: a 440 Hz tone for every playable file
# (RF64, a file whose data size was never filled in and a cut one among them),
# silence without an argument and for a missing file, and nothing on the
# program's stderr. Stops what it started, by process id, on every way out.
set -euo pipefail

build=$(cd "${1:?usage: sound-check.sh BUILD_DIR}" && pwd)
kelvorin=$build/app/kelvorin
make_wave=$build/tools/make-demo-wave
analyse=$build/tests/playback/dominant-frequency

for program in pulseaudio pactl parec Xvfb xdotool sox sndfile-convert openbox wmctrl; do
  command -v "$program" >/dev/null || { echo "sound-check: $program is missing (scripts/install-deps.sh installs it)" >&2; exit 1; }
done
for program in "$kelvorin" "$make_wave" "$analyse"; do
  [ -x "$program" ] || { echo "sound-check: $program is not built" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/kelvorin-sound.XXXXXX")
# Children still running, by process id (see tests/support/services.sh).
pids=()
source "$(dirname "$0")/../support/services.sh"
source "$(dirname "$0")/../support/window-sound.sh"
cleanup() {
  stop "${pids[@]}"
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Everything the servers and the program look up lives in the work folder, so
# neither a running desktop session nor a user's settings take part.
mkdir -m 700 "$work/run" "$work/home"
export XDG_RUNTIME_DIR=$work/run HOME=$work/home PULSE_RUNTIME_PATH=$work/run/pulse
export PULSE_SERVER=unix:$work/run/pulse/native
export QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY QT_LOGGING_RULES QT_MESSAGE_PATTERN PULSE_SINK PULSE_SOURCE

failures=0

# check NAME EXPECT PRESS [ARGUMENT]
#   EXPECT: tone (440 Hz heard) or silence; PRESS: enter or click.
# Without ARGUMENT the program starts with none.
check() {
  local name=$1 expect=$2 press=$3
  shift 3
  local recording=$work/$name.raw errors=$work/$name.stderr

  start_recording "$recording"
  local parec_pid=$recorder
  # The recorder starts its stream while the window opens.

  "$kelvorin" "$@" 2>"$errors" &
  local kelvorin_pid=$!
  pids+=("$kelvorin_pid")
  local window
  window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Kelvorin$' 2>/dev/null | head -n1) || true
  if [ -z "$window" ]; then
    echo "FAIL $name: the window did not appear; stderr: $(head -c 400 "$errors")" >&2
    failures=$((failures + 1))
    stop "$kelvorin_pid"
    stop -INT "$parec_pid"
    return
  fi

  press_play "$window" "$press" "$recording" || { echo "sound-check: parec records nothing" >&2; exit 1; }
  stop "$kelvorin_pid"

  local ok=yes result
  heard "$recording" "$expect" || ok=no
  result=$heard_result
  if [ -s "$errors" ]; then
    ok=no
    result="$result; stderr: $(head -c 400 "$errors")"
  fi
  if [ $ok = yes ]; then
    echo "ok   $name: $result"
  else
    echo "FAIL $name (expected $expect): $result" >&2
    failures=$((failures + 1))
  fi
}

# close_during_play NAME FILE: Enter, then the close box (through the
# window manager) while the sound plays; the program must end at once with
# status 0 and nothing on stderr.
close_during_play() {
  local name=$1 file=$2 errors=$work/$1.stderr
  "$kelvorin" "$file" 2>"$errors" &
  local kelvorin_pid=$!
  pids+=("$kelvorin_pid")
  local window
  window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Kelvorin$' 2>/dev/null | head -n1) || true
  if [ -z "$window" ]; then
    echo "FAIL $name: the window did not appear; stderr: $(head -c 400 "$errors")" >&2
    failures=$((failures + 1))
    stop "$kelvorin_pid"
    return
  fi
  xdotool key --window "$window" Return
  sleep 0.3
  wmctrl -i -c "$window"
  local status=0
  for _ in $(seq 100); do kill -0 "$kelvorin_pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$kelvorin_pid" 2>/dev/null; then
    status=timeout
    stop "$kelvorin_pid"
  else
    wait "$kelvorin_pid" || status=$?
  fi
  if [ "$status" = 0 ] && [ ! -s "$errors" ]; then
    echo "ok   $name: closed during playback, status 0"
  else
    echo "FAIL $name: closed during playback: status $status; stderr: $(head -c 400 "$errors")" >&2
    failures=$((failures + 1))
  fi
}

started=$SECONDS
start_pulseaudio "$work/pulseaudio.log" || { echo "sound-check: PulseAudio did not start" >&2; cat "$work/pulseaudio.log" >&2; exit 1; }
start_display || exit 1

tones=$work/tones
mkdir "$tones"
"$make_wave" "$tones/pcm16-stereo.wav" 16 2 1 440
"$make_wave" "$tones/pcm24-stereo.wav" 24 2 1 440
"$make_wave" "$tones/pcm8-mono.wav" 8 1 1 440
"$make_wave" "$tones/pcm16-six-channels.wav" 16 6 1 440
# sox writes 24-bit as WAVE_FORMAT_EXTENSIBLE and float as IEEE float (tag 3).
sox -n -r 48000 -b 24 -c 2 "$tones/extensible24-stereo.wav" synth 1 sine 440 vol 0.5
sox -n -r 44100 -e floating-point -b 32 -c 2 "$tones/float32-stereo.wav" synth 1 sine 440 vol 0.5
# A damaged file plays the sound present, as the repaired copy would hold it.
make_damaged_tones "$make_wave" "$tones"
# RF64, as libsndfile writes it.
sndfile-convert "$tones/pcm16-stereo.wav" "$tones/rf64-stereo.rf64"

check pcm16-stereo tone enter "$tones/pcm16-stereo.wav"
check pcm16-stereo-click tone click "$tones/pcm16-stereo.wav"
check pcm24-stereo tone enter "$tones/pcm24-stereo.wav"
check extensible24-stereo tone enter "$tones/extensible24-stereo.wav"
check pcm8-mono tone enter "$tones/pcm8-mono.wav"
check float32-stereo tone enter "$tones/float32-stereo.wav"
check pcm16-six-channels tone enter "$tones/pcm16-six-channels.wav"
check unfinished tone enter "$tones/unfinished-tone.wav"
check cut tone click "$tones/cut-tone.wav"
check rf64 tone enter "$tones/rf64-stereo.rf64"
check no-argument silence enter
check missing-file silence enter "$tones/missing.wav"
# Last: the window manager that closes the window would take the focus the
# checks above send their keys past.
openbox >"$work/openbox.log" 2>&1 &
pids+=($!)
sleep 0.5
close_during_play close-unfinished "$tones/unfinished-tone.wav"
close_during_play close-cut "$tones/cut-tone.wav"

echo "sound-check: $((SECONDS - started)) s, $failures failure(s)"
[ "$failures" -eq 0 ]
