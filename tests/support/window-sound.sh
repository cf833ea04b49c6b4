# The window-and-sound harness that the Linux sound check and the Windows
# check share: a display of our own, a recording of the null sink's monitor,
# Play pressed the way a user does, and one judgement of what was heard.
# Sourced after services.sh, not run. The caller sets `work` (a scratch
# folder), keeps its children in `pids`, and has started PulseAudio with
# start_pulseaudio (services.sh). `analyse` names the dominant-frequency tool.
# `keys_to` says where keys go: "window" sends them to the window itself (a
# display without a window manager), "focus" activates the window and types
# into whatever has the focus there (Wine reads only real key events).
keys_to=${keys_to:-window}

readonly rate=44100
readonly bytes_per_second=$((rate * 2))  # parec: s16le mono

# The centre of 再生！ in client pixels: its twips rectangle (5400, 120,
# 1095, 495) at 15 twips to the pixel.
readonly button_x=396 button_y=24

file_size() { stat -c %s "$1"; }
has_bytes() { [ "$(file_size "$1")" -ge "$2" ]; }

# start_display: an Xvfb display of our own, exported as DISPLAY. -displayfd
# lets Xvfb take the first free display and say which. -noreset: by default
# the server resets when its last client leaves, and refuses the clients that
# connect meanwhile, so a check that closes one window and opens the next
# would now and then find neither the program nor xdotool able to connect.
start_display() {
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
  pids+=($!)
  wait_for test -s "$work/display" || { echo "Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; return 1; }
  export DISPLAY=:$(head -n1 "$work/display")
}

# start_recording FILE: records the sink's monitor into FILE; the recorder's
# process id is left in `recorder`.
start_recording() {
  parec --latency-msec=50 -d kelvorin_check.monitor --format=s16le --channels=1 --rate=$rate --raw >"$1" &
  recorder=$!
  pids+=("$recorder")
}

# press_play WINDOW PRESS RECORDING: presses Play once the recorder runs, and
# waits until three seconds more are recorded: the one-second tone, the
# output's start-up and its latency, counted in recorded bytes so that a slow
# machine records as much as a fast one. Ends the recorder, which writes out
# what it holds on SIGINT. PRESS is enter (the list has the focus), click
# (the mouse on the button) or tab-space (Tab reaches the button, Space
# presses it). Fails when nothing is being recorded.
press_play() {
  local window=$1 press=$2 recording=$3
  wait_for has_bytes "$recording" 1 || { stop -INT "$recorder"; return 1; }
  local pressed_at
  pressed_at=$(file_size "$recording")
  local to=()
  if [ "$keys_to" = window ]; then
    to=(--window "$window")
  else
    xdotool windowactivate --sync "$window" >/dev/null 2>&1 || true
  fi
  case $press in
    enter) xdotool key "${to[@]}" Return 2>/dev/null ;;
    click) xdotool mousemove --window "$window" $button_x $button_y click 1 2>/dev/null ;;
    tab-space) xdotool key "${to[@]}" Tab && sleep 0.2 && xdotool key "${to[@]}" space ;;
  esac
  wait_for has_bytes "$recording" $((pressed_at + 3 * bytes_per_second)) || true
  stop -INT "$recorder"
}

# heard RECORDING EXPECT: what the recording holds, in the analyser's words,
# in `heard_result`; succeeds when that is EXPECT: tone (a 440 Hz tone for at
# least half a second) or silence (nothing at all).
heard() {
  local recording=$1 expect=$2 active hz
  heard_result=$("$analyse" "$recording" $rate)
  active=$(sed -n 's/.*active=\([0-9.]*\).*/\1/p' <<<"$heard_result")
  hz=$(sed -n 's/.*hz=\([0-9]*\).*/\1/p' <<<"$heard_result")
  if [ "$expect" = tone ]; then
    awk -v a="$active" -v h="$hz" 'BEGIN { exit !(a >= 0.5 && h >= 438 && h <= 442) }'
  else
    [ "$active" = 0 ]
  fi
}

# make_damaged_tones MAKE_DEMO_WAVE DIR: tones as a recorder that was cut
# off leaves them, each with a second of 440 Hz present: unfinished-tone.wav
# (the data size never filled in, 0xFFFFFFFF, the RIFF size right) and
# cut-tone.wav (two seconds declared, the file cut after one).
make_damaged_tones() {
  local make=$1 dir=$2
  "$make" "$dir/unfinished-tone.wav" 16 2 1 440
  # The 44-byte header's data size stands at offset 40.
  printf '\377\377\377\377' | dd of="$dir/unfinished-tone.wav" bs=1 seek=40 conv=notrunc status=none
  "$make" "$dir/cut-tone.wav.whole" 16 2 2 440
  head -c $((44 + 176400)) "$dir/cut-tone.wav.whole" >"$dir/cut-tone.wav"
  rm "$dir/cut-tone.wav.whole"
}
