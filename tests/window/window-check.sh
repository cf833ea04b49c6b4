#!/usr/bin/env bash
# Opens the real window under Xvfb (with a window manager, so the window has
# its frame and caption), takes a screenshot, and closes it the way a user
# does. Passes when a window named Kelvorin appeared and the program then
# ended with status 0.
#   window-check.sh KELVORIN WAVE SCREENSHOT.png [CHECK-COMMAND...]
# CHECK-COMMAND, if given, is run with the screenshot's path appended.
# An empty WAVE starts the window without any argument, as a menu does: the
# open dialog must come up at once with a Japanese caption; it is shot (into
# SCREENSHOT with -dialog before .png) and cancelled, and the window is shot
# after that.
set -euo pipefail
kelvorin=$1 wave=$2 shot=$3
shift 3

work=$(mktemp -d)
pids=()
source "$(dirname "$0")/../support/services.sh"
source "$(dirname "$0")/../support/window-sound.sh"
cleanup() {
  stop "${pids[@]}"
  rm -rf "$work"
}
trap cleanup EXIT

start_display || exit 1
export XDG_RUNTIME_DIR="$work"
openbox >"$work/openbox.log" 2>&1 &
pids+=($!)
sleep 0.5

"$kelvorin" ${wave:+"$wave"} >"$work/kelvorin.log" 2>&1 &
app=$!
pids+=($app)

if [ -z "$wave" ]; then
  if ! dialog=$(timeout 20 xdotool search --sync --onlyvisible --name '^開く$' | head -n 1); then
    echo "FAIL: no open dialog captioned 開く appeared"; xdotool search --onlyvisible --name . getwindowname %@ || true
    exit 1
  fi
  sleep 1  # let it paint
  import -window root "${shot%.png}-dialog.png"
  echo "open dialog $dialog; screenshot in ${shot%.png}-dialog.png"
  xdotool windowactivate --sync "$dialog" >/dev/null 2>&1 || true
  xdotool key Escape
  sleep 0.5
fi

if ! window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Kelvorin$' | head -n 1); then
  echo "FAIL: no window named Kelvorin appeared"; cat "$work/kelvorin.log"; exit 1
fi
sleep 1  # let it paint
eval "$(xdotool getwindowgeometry --shell "$window")"
# The client area and the frame's title bar above it.
import -window root -crop "$((WIDTH + 8))x$((HEIGHT + 40))+$((X - 4))+$((Y - 36))" +repage "$shot"
echo "window $window at $X,$Y size ${WIDTH}x${HEIGHT}; screenshot in $shot"
if [ "$WIDTH" -ne 442 ] || [ "$HEIGHT" -ne 336 ]; then
  echo "FAIL: client area ${WIDTH}x${HEIGHT}, expected 442x336"; exit 1
fi
if [ $# -gt 0 ]; then
  "$@" "$shot"
fi

wmctrl -c Kelvorin
for _ in $(seq 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$app" 2>/dev/null; then
  echo "FAIL: the program did not end when its window was closed"; exit 1
fi
status=0
wait "$app" || status=$?
if [ "$status" -ne 0 ]; then
  echo "FAIL: the program ended with status $status"; cat "$work/kelvorin.log"; exit 1
fi
echo "PASS: window shown and closed cleanly"
