#!/usr/bin/env bash
# 3. The real window under Xvfb and openbox: its picture, its sound, the open
# dialog, the keys, closes during playback, and the strip at 96 and 144 dpi.
# Part of windows-check.sh; run alone, it does the shared set-up first
# (scripts/windows/common.sh) and ends with PASS or FAIL.
if [ -z "${windows_check_common:-}" ]; then
  set -euo pipefail
  source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
  windows_check_alone=yes
fi
cd "$root"
window_started=$SECONDS
SHOT=$screenshot COPY=yes TZ=UTC window tone-16-stereo tone enter tone-16-stereo.wav
CLOSE=Escape window tone-8-mono tone click tone-8-mono.wav
CLOSE=ctrl+w window tone-24-stereo tone tab-space tone-24-stereo.wav
DIALOG=cancel DIALOG_SHOT=$win_dir/open-dialog-wine.png FIRST_SHOT=$win_dir/first-start-wine.png \
  window no-argument silence enter
# Damaged files play the sound present, handed to winmm from memory with the
# sizes the bytes give: a data size never filled in (0xFFFFFFFF) once hung
# the window for good. The corpus's own unfinished and cut files hold next to
# no sound; Play on them must neither hang nor crash.
make_damaged_tones "$make_wave" "$fixtures"
window unfinished tone enter unfinished-tone.wav
window cut tone click cut-tone.wav
window corpus-never-finished silence enter never-finished.wav
window corpus-cut-in-the-data silence enter cut-in-the-data.wav
# winmm reads no RF64: the press says so in the report and plays nothing.
window rf64 silence enter rf64.wav

# strip_at DPI: the window on a screen of DPI dots per inch; the strip in a
# screenshot must be, pixel for pixel, the Linux raster of the same file at
# that device size and a ratio of DPI / 96 (one pick per logical column, lines
# one device pixel thin).
set_dpi() {
  "$wine_run" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1
}
strip_at() {
  local dpi=$1 name=strip-$1dpi
  set_dpi "$dpi"
  local app id
  open_kelvorin "$work/$name.log" "$win_kelvorin" short-16-stereo.wav
  if [ -z "$id" ]; then
    fail "$name: no window captioned Kelvorin appeared"
    stop "$app"
    set_dpi 96
    return
  fi
  sleep 1  # let it paint
  eval "$(xdotool getwindowgeometry --shell "$id")"
  local want_width=$((442 * dpi / 96)) want_height=$((336 * dpi / 96))
  [ "$WIDTH" -eq $want_width ] && [ "$HEIGHT" -eq $want_height ] ||
    fail "$name: client area ${WIDTH}x${HEIGHT}, expected ${want_width}x${want_height}"
  local shot=$work/$name.png
  import -window root -crop "$((WIDTH + 8))x$((HEIGHT + 40))+$((X - 4))+$((Y - 36))" +repage "$shot"
  local found size
  found=$("$check_plot" --blue "$shot" 2>&1) || true
  size=$(sed -n 's/.* size \([0-9]*x[0-9]*\),.*/\1/p' <<<"$found" | head -n1)
  if [ -n "$size" ] && "$draw_strip" "$fixtures/short-16-stereo.wav" "$size" "$(awk -v d="$dpi" 'BEGIN { print d / 96 }')" \
       "$work/$name-linux.png" &&
     "$check_plot" --blue --same-as "$work/$name-linux.png" "$shot" >"$work/$name.plot" 2>&1; then
    echo "ok   window at $dpi dpi: the strip ($size) holds the Linux raster's pixels at ratio $(awk -v d="$dpi" 'BEGIN { print d / 96 }') ($shot)"
  else
    echo "$found" >&2
    cat "$work/$name.plot" >&2 2>/dev/null || true
    fail "$name: the strip is not the Linux raster"
  fi
  wmctrl -i -c "$id"
  local tries=100
  while kill -0 "$app" 2>/dev/null && [ $tries -gt 0 ]; do sleep 0.1; tries=$((tries - 1)); done
  stop "$app"
  set_dpi 96
}
strip_at 96
strip_at 144
[ -z "${KELVORIN_WINDOWS_SCREENSHOT_144:-}" ] || cp "$work/strip-144dpi.png" "$KELVORIN_WINDOWS_SCREENSHOT_144"
# Wine hands an argument with blanks over in quotation marks, as Explorer
# does: the window opens and plays the file inside them.
window quoted-path tone enter 'dir with space\a.wav'
# Names the ANSI code page cannot hold play through the wide-character call:
# Korean and emoji on a Japanese system, Japanese on a Western one (1252).
for name in 한국어 🎵 日本語; do "$make_wave" "$fixtures/$name.wav" 16 2 1 440; done
window korean-name tone enter 한국어.wav
window emoji-name tone enter 🎵.wav
KELVORIN_WINE_LANG=en_US.UTF-8 window japanese-name-cp1252 tone enter 日本語.wav
# A path of 300 characters and more, as "Open with" hands over a file deep in
# a folder tree: winmm takes no more than MAX_PATH, so the short path plays.
deep=$fixtures/deep
for _ in 1 2 3 4 5; do deep=$deep/$(printf 'k%.0s' $(seq 60)); done
mkdir -p "$deep"
cp "$fixtures/tone-16-stereo.wav" "$deep/tone.wav"
deep_windows="Z:${deep//\//\\}\\tone.wav"
window long-path-${#deep_windows}-characters tone enter "$deep_windows"

# Closing during playback, again and again: the sound must end before the
# program does (winmm's player thread, torn down with the process, once
# crashed it under Wine). Each round: open, Enter, close at once, status 0;
# a whole tone, an unfinished one and a cut one in turn.
closes=${KELVORIN_CLOSE_ROUNDS:-50}
closes_started=$SECONDS
crashed=0
for round in $(seq "$closes"); do
  close_files=(tone-16-stereo.wav unfinished-tone.wav cut-tone.wav)
  open_kelvorin "$work/close-$round.log" "$win_kelvorin" "${close_files[round % 3]}"
  if [ -z "$id" ]; then
    fail "close $round: no window appeared"
    stop "$app"
    continue
  fi
  xdotool windowactivate --sync "$id" >/dev/null 2>&1 || true
  xdotool key Return
  sleep 0.$((round % 5 + 1))  # 0.1 to 0.5 s into the tone, the same on every run
  wmctrl -i -c "$id"
  for _ in $(seq 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
  status=0
  if kill -0 "$app" 2>/dev/null; then
    status=timeout
  else
    wait "$app" || status=$?
  fi
  stop "$app"
  if [ "$status" != 0 ] || grep -qiE 'unhandled|page fault|segmentation' "$work/close-$round.log"; then
    crashed=$((crashed + 1))
    echo "close $round: status $status: $(head -c 300 "$work/close-$round.log")" >&2
  fi
done
if [ "$crashed" -eq 0 ]; then
  echo "ok   $closes closes during playback, none crashed ($((SECONDS - closes_started)) s)"
else
  fail "$crashed of $closes closes during playback did not end cleanly"
fi
echo "ok   window checks ($((SECONDS - window_started)) s)"

cd "$root"
[ -z "${windows_check_alone:-}" ] || finish_checks
