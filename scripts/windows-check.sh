#!/usr/bin/env bash
# windows-check.sh: builds the native Windows programs with mingw-w64 into
# build-win/ and checks them under Wine:
#   1. the toolkit-free unit tests and the tests of the Windows layers;
#   2. kelvorin-report.exe prints byte for byte what the Linux kelvorin-report
#      prints, with the same exit status, for a set of generated files, one
#      at a time and many in one call (--files-from lists, --jobs), and with
#      --details; its --json lines match Linux's but for the system's
#      wording of a reason;
#      --repair writes the same copy with the same lines, and refuses a
#      target that is a hard link to the input;
#      its --plot picture (WIC) holds the very pixels of the Linux one
#      (libpng) for every layout;
#   3. the real window under Xvfb and openbox: caption, client size, the plot
#      in a screenshot (kept as build-win/window-wine.png), Enter plays a
#      440 Hz tone heard through a PulseAudio null sink (also for Korean and
#      emoji names, a Japanese one on a Western system, and a path of more
#      than 300 characters), no argument offers the open dialog at once and,
#      cancelled, plays nothing, Ctrl+A and Ctrl+C put the report on the
#      clipboard, 50 closes during playback all end with status 0, and
#      closing the window (by the window manager, Escape or Ctrl+W) ends the
#      program with status 0; the strip in a screenshot at 96 and at 144 dpi
#      holds exactly the pixels the Linux raster has at that size and ratio;
#   4. resources: each .exe carries its icon, manifest and version
#      information; the report on a real console (Wine's, in tmux) reads as
#      on Linux;
#   5. distribution: the zip holds stripped programs, the README and the
#      licence texts; the installer, silent (/S) in a fresh Wine prefix, puts
#      its files, shortcut and registry keys in place; the installed program
#      opens a file, and so does the registered "Open with" command run as
#      Explorer runs it, on a path with spaces; while the window is open, the
#      installer and the uninstaller refuse; the silent uninstaller takes
#      the files and keys away again.
# Installs what is missing (Debian 12, apt-get) and builds the Linux programs
# it compares against when they are not built yet. Ends with PASS or FAIL.
#
#   windows-check.sh --build-only   only installs the cross compiler and builds
#
# Environment: KELVORIN_BUILD_DIR (Linux build, default build),
# KELVORIN_FUZZ_CORPUS (more files to compare, default tests/fuzz/corpus),
# KELVORIN_WIN_BUILD_DIR (default build-win), KELVORIN_WINDOWS_SCREENSHOT
# (where the screenshot goes; docs/kelvorin-window-wine.png is one).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
started=$SECONDS

linux_dir=$root/${KELVORIN_BUILD_DIR:-build}
win_dir=$root/${KELVORIN_WIN_BUILD_DIR:-build-win}
screenshot=${KELVORIN_WINDOWS_SCREENSHOT:-$win_dir/window-wine.png}
wine_run=$root/cmake/wine-run.sh

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

build_only=no
case ${1:-} in
  --build-only) build_only=yes ;;
  "") ;;
  *) echo "usage: windows-check.sh [--build-only]" >&2; exit 2 ;;
esac

# --- What the check needs, installed when missing ---------------------------
# The project's one package list, with the cross compiler, Wine and the rest.
bash scripts/install-deps.sh --windows
# Wine takes its ANSI code page from LANG, but names files through the Linux
# locale, which must exist for Japanese file names to reach the disk: a
# Japanese system (932) and a Western one (1252).
if [ $build_only = no ]; then
  for locale_name in ja_JP en_US; do
    locale -a 2>/dev/null | grep -qix "$locale_name.utf8" ||
      $sudo localedef -i "$locale_name" -f UTF-8 "$locale_name.UTF-8"
  done
fi

# --- Builds --------------------------------------------------------------------
build_windows() {
  local build_started=$SECONDS
  cmake -S . -B "$win_dir" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw-w64.cmake" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$win_dir" -j"$(nproc)"
  echo "windows-check: Windows build took $((SECONDS - build_started)) s"
}
if [ $build_only = yes ]; then
  build_windows
  echo "windows-check: built $win_dir/app/kelvorin.exe and $win_dir/app/kelvorin-report.exe"
  exit 0
fi

project_version=$(sed -n 's/^project(Kelvorin VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
linux_report=$linux_dir/app/kelvorin-report
make_wave=$linux_dir/tools/make-demo-wave
make_bytes=$linux_dir/tools/make-wave
analyse=$linux_dir/tests/playback/dominant-frequency
check_plot=$linux_dir/tests/plot/check-plot-screenshot
draw_strip=$linux_dir/tests/plot/draw-strip
for program in "$linux_report" "$make_wave" "$make_bytes" "$analyse" "$check_plot" "$draw_strip"; do
  if [ ! -x "$program" ]; then
    echo "windows-check: building the Linux programs into $linux_dir"
    bash scripts/install-deps.sh
    KELVORIN_BUILD_DIR=${linux_dir#"$root"/} bash scripts/build.sh
    break
  fi
done

build_windows
win_report=$win_dir/app/kelvorin-report.exe
win_kelvorin=$win_dir/app/kelvorin.exe
open_with=$win_dir/tests/windows/open-with.exe

# --- Wine, X and sound of our own ------------------------------------------------
work=$(mktemp -d "${TMPDIR:-/tmp}/kelvorin-windows.XXXXXX")
mkdir -m 700 "$work/run" "$work/home"
# The prefix lives with the build; a persistent wineserver saves its start-up
# on every one of the many short runs below.
export WINEPREFIX=$win_dir/wineprefix WINEDEBUG=-all
# Nothing of the checks may reach the real home folder: no menu entries or
# icons from winemenubuilder, no settings of the tools under Wine.
export WINEDLLOVERRIDES="winemenubuilder.exe=d${WINEDLLOVERRIDES:+;$WINEDLLOVERRIDES}" HOME=$work/home
export XDG_RUNTIME_DIR=$work/run PULSE_RUNTIME_PATH=$work/run/pulse
export PULSE_SERVER=unix:$work/run/pulse/native
unset PULSE_SINK PULSE_SOURCE

pids=()
wineserver_started=no
install_prefix=$work/install-prefix  # the installer's fresh prefix
tmux_socket=$work/tmux
source "$root/tests/support/services.sh"
keys_to=focus  # Wine reads only real key events
source "$root/tests/support/window-sound.sh"
wineserver_cmd() {
  local server
  for server in /usr/lib/wine/wineserver64 /usr/lib/wine/wineserver "$(command -v wineserver 2>/dev/null)"; do
    [ -n "$server" ] && [ -x "$server" ] && { "$server" "$@"; return; }
  done
  return 1
}
cleanup() {
  # Ends the Windows programs of this prefix only, and its server; then the
  # display and the sound server they used.
  [ $wineserver_started = no ] || wineserver_cmd -k 2>/dev/null || true
  [ ! -d "$install_prefix" ] || WINEPREFIX=$install_prefix wineserver_cmd -k 2>/dev/null || true
  [ ! -S "$tmux_socket" ] || tmux -S "$tmux_socket" kill-server 2>/dev/null || true
  stop "${pids[@]}"
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

failures=0
fail() { echo "FAIL $*" >&2; failures=$((failures + 1)); }

# Every Wine program runs with the display: the first one to need a desktop
# makes it for all that follow, and one made without a display stays
# invisible.
start_pulseaudio "$work/pulseaudio.log" || { cat "$work/pulseaudio.log" >&2; fail "PulseAudio did not start"; }

start_display || { echo "FAIL: Xvfb did not start"; exit 1; }
HOME=$work/home openbox >"$work/openbox.log" 2>&1 &
pids+=($!)
wait_for wmctrl -m || fail "openbox did not start"

if [ ! -d "$WINEPREFIX" ]; then
  echo "windows-check: making the Wine prefix"
  "$wine_run" wineboot -u >/dev/null 2>&1 || true
  wineserver_cmd -w || true
fi
wineserver_cmd -p && wineserver_started=yes
# Wine's background services start with the first program and keep its output
# open; started here with nowhere to write, they leave no reader of ctest's or
# of a $(...) waiting for an end of file.
"$wine_run" wineboot </dev/null >/dev/null 2>&1 || true

# --- 1. Unit tests under Wine -------------------------------------------------------
tests_started=$SECONDS
if ctest --test-dir "$win_dir" -j"$(nproc)" --output-on-failure >"$work/ctest.log" 2>&1; then
  echo "ok   unit tests under Wine: $(grep -o '[0-9]*% tests passed.*' "$work/ctest.log" | head -n1) ($((SECONDS - tests_started)) s)"
else
  cat "$work/ctest.log" >&2
  fail "unit tests under Wine"
fi

# --- 2. The same report as on Linux --------------------------------------------------
fixtures=$work/fixtures
# The fixture corpus (tests/corpus/rows): the same files as the Linux corpus
# check, one date on every file.
bash "$root/tests/corpus/make-corpus.sh" "$linux_dir/tools" "$fixtures"
cd "$fixtures"
"$make_wave" 'two words.wav' 8 1 0.1 440
mkdir folder.wav

compare_report() {
  local name=$1
  shift
  local linux_status=0 win_status=0
  TZ=UTC "$linux_report" "$@" >"$work/$name.linux" 2>/dev/null || linux_status=$?
  TZ=UTC "$wine_run" "$win_report" "$@" >"$work/$name.win" 2>"$work/$name.win.err" || win_status=$?
  # Wine itself now and then fails to start a program on a loaded machine and
  # leaves no output at all: run it once more then, and say so, so that a
  # second empty run is still a failure and a first one is seen.
  if [ -s "$work/$name.linux" ] && [ ! -s "$work/$name.win" ]; then
    echo "note report $name: nothing printed under Wine (status $win_status: $(head -c 300 "$work/$name.win.err" | tr '\n' ' ')); once more"
    win_status=0
    TZ=UTC "$wine_run" "$win_report" "$@" >"$work/$name.win" 2>"$work/$name.win.err" || win_status=$?
  fi
  if [ "$linux_status" -ne "$win_status" ]; then
    fail "report $name: exit status $win_status under Wine, $linux_status on Linux"
    head -c 1000 "$work/$name.win.err" >&2
  elif ! cmp -s "$work/$name.linux" "$work/$name.win"; then
    fail "report $name differs:"
    diff <(od -c "$work/$name.linux") <(od -c "$work/$name.win") | head -n 10 >&2 || true
    head -c 1000 "$work/$name.win.err" >&2
  else
    reports=$((reports + 1))
  fi
}

reports=0
report_started=$SECONDS
# The whole corpus in one call: one process under Wine, not one a file.
compare_report corpus --files-from list
compare_report corpus-details --details --files-from list
compare_report folder folder.wav
compare_report missing missing.wav
compare_report quoted '"tone-8-mono.wav"'
compare_report two-words 'two words.wav'
compare_report two-paths two words.wav
compare_report no-argument
compare_report options --version
# Many files in one call: headed reports in the order given, under several
# workers, and the paths of a NUL-separated UTF-8 list.
compare_report many --jobs 3 tone-16-stereo.wav no-riff.wav missing.wav 音声ファイル.wav fact-and-list.wav 44-bytes.wav
printf '%s\0' 音声ファイル.wav 'two words.wav' ids.wav oversized-data.wav >list0
printf '%s\r\n' tone-8-mono.wav 音声ファイル.wav >list-crlf
compare_report files-from-nul --files-from list0 -0
compare_report files-from-crlf --files-from=list-crlf
# JSON Lines as on Linux, once the system's wording of a reason is set
# aside (strerror there, FormatMessage here).
compare_json() {
  local name=$1
  shift
  local linux_status=0 win_status=0
  TZ=UTC "$linux_report" --json "$@" 2>/dev/null | jq -c 'del(.reason)' >"$work/$name.linux" || linux_status=$?
  TZ=UTC "$wine_run" "$win_report" --json "$@" 2>"$work/$name.win.err" | jq -c 'del(.reason)' >"$work/$name.win" ||
    win_status=$?
  if [ "$linux_status" -ne "$win_status" ]; then
    fail "json $name: exit status $win_status under Wine, $linux_status on Linux"
  elif [ ! -s "$work/$name.linux" ] || ! cmp -s "$work/$name.linux" "$work/$name.win"; then
    fail "json $name differs:"
    diff "$work/$name.linux" "$work/$name.win" | head -n 10 >&2 || true
  else
    reports=$((reports + 1))
  fi
}
compare_json all --jobs 4 *.wav missing.wav
compare_json list --files-from list0 -0
# Repaired copies: the same lines, exit status and bytes as on Linux; a
# target that is the input under another name (a hard link) is refused.
for side in linux win; do
  mkdir "repair-$side"
  head -c 20001 tone-16-stereo.wav >"repair-$side/cut.wav"
  "$make_bytes" "repair-$side/unfinished.wav" 'header 1 8000 16; chunk data 0; bytes 9'
  # One date for both sides: the report's date line must not differ by the
  # second between the two copies' making.
  touch -d '2024-01-02 03:04:05' "repair-$side/cut.wav" "repair-$side/unfinished.wav"
  ln "repair-$side/cut.wav" "repair-$side/link.wav"
done
compare_repair() {
  local name=$1
  shift
  local linux_status=0 win_status=0
  (cd repair-linux && TZ=UTC "$linux_report" "$@" >"$work/$name.linux" 2>/dev/null) || linux_status=$?
  (cd repair-win && TZ=UTC "$wine_run" "$win_report" "$@" >"$work/$name.win" 2>/dev/null) || win_status=$?
  if [ "$linux_status" -ne "$win_status" ]; then
    fail "repair $name: exit status $win_status under Wine, $linux_status on Linux"
  elif ! cmp -s "$work/$name.linux" "$work/$name.win"; then
    fail "repair $name: the report differs"
    diff "$work/$name.linux" "$work/$name.win" | head -n 10 >&2 || true
  else
    reports=$((reports + 1))
  fi
}
compare_repair repair-cut --repair fixed-cut.wav cut.wav
compare_repair repair-unfinished --json --repair fixed-unfinished.wav unfinished.wav
compare_repair repair-onto-a-link --repair link.wav cut.wav
for copy in fixed-cut.wav fixed-unfinished.wav; do
  cmp -s "repair-linux/$copy" "repair-win/$copy" || fail "repair: $copy differs from Linux's"
done
[ -z "$(find repair-win -name '*.part')" ] || fail "repair: a temporary file was left under Wine"
missing_json=$(TZ=UTC "$wine_run" "$win_report" --json missing.wav 2>/dev/null) || true
if ! jq -e '.reason | length > 0' <<<"$missing_json" >/dev/null; then
  fail "json: no reason for a missing file under Wine: $missing_json"
fi
# The fuzz corpus kept in the repository: small files that each reach a
# different path of the inspection, odd chunk ids included. The same files
# on every run, so a difference always reproduces.
corpus=${KELVORIN_FUZZ_CORPUS:-$root/tests/fuzz/corpus}
if [ -d "$corpus" ]; then
  mkdir corpus
  find "$corpus" -maxdepth 1 -type f | sort | xargs -r cp -t corpus
  touch -d '2024-01-02 03:04:05 UTC' corpus/*
  find corpus -type f | sort >fuzz-list
  # What the chunks say, as text and in the JSON, in one call each: the same
  # decoders, XmlLite here where Linux has expat, and text that is not UTF-8
  # in the ANSI code page.
  compare_report fuzz-corpus --files-from fuzz-list
  compare_report fuzz-corpus-details --details --files-from fuzz-list
  compare_json fuzz-corpus --files-from fuzz-list
fi
echo "ok   $reports runs byte for byte as on Linux, $(wc -l <"$fixtures/list") corpus files and $(ls "$fixtures/corpus" 2>/dev/null | wc -l) fuzz files in one call each ($((SECONDS - report_started)) s)"
if [ -x "$linux_dir/app/kelvorin" ]; then
  if [ "$("$wine_run" "$win_kelvorin" --version)" = "$("$linux_dir/app/kelvorin" --version)" ]; then
    echo "ok   kelvorin.exe --version as on Linux"
  else
    fail "kelvorin.exe --version differs from the Linux kelvorin's"
  fi
fi

# --plot draws the strip into the same raster as on Linux and writes it with
# WIC: the picture must hold the Linux picture's pixels, byte for byte.
for layout in "tone-8-mono.wav" "tone-16-stereo.wav --blue" "tone-24-stereo.wav --blue" "tone-16-six.wav --blue" \
              "short-8-stereo.wav" "short-16-stereo.wav --blue --size 160x41"; do
  set -- $layout
  name=${1%.wav} file=$1 size=437x100
  shift
  options=()
  while [ $# -gt 0 ]; do
    case $1 in --size) size=$2; options+=(--size "$2"); shift 2 ;; *) options+=("$1"); shift ;; esac
  done
  size_option=()
  [ "$size" = 437x100 ] || size_option=(--size "$size")
  if "$wine_run" "$win_report" --plot "$work/plot-$name.png" "${size_option[@]}" "$file" >/dev/null 2>&1 &&
     "$linux_report" --plot "$work/plot-$name-linux.png" "${size_option[@]}" "$file" >/dev/null 2>&1 &&
     "$check_plot" "${options[@]}" --size "$size" --same-as "$work/plot-$name-linux.png" "$work/plot-$name.png" \
       >"$work/plot-$name.log" 2>&1; then
    echo "ok   --plot $file: the Linux picture's pixels ($(head -n1 "$work/plot-$name.log"))"
  else
    cat "$work/plot-$name.log" >&2 2>/dev/null || true
    fail "--plot $file: not the Linux picture"
  fi
done
cd "$root"

# --- 3. The real window, its picture and its sound -----------------------------------
window_started=$SECONDS

# window NAME EXPECT PRESS [ARGUMENT]: opens the window, presses Play and
# listens. EXPECT is tone (440 Hz) or silence; PRESS is enter (anywhere: the
# list has the focus), click (the mouse on the button) or tab-space (Tab from
# the list reaches the button, Space presses it). With SHOT, also checks the
# screenshot; with COPY=yes, also that Ctrl+A and Ctrl+C copy the report as
# the Linux kelvorin-report prints it; KELVORIN_EXE runs another kelvorin.exe
# (the installed one), and OPEN_WITH a registered "Open with" command. Closes
# the window as CLOSE says (wm, the default: the window manager's close;
# Escape; ctrl+w) and wants exit
# status 0.
window() {
  local name=$1 expect=$2 press=$3 shot=${SHOT:-} copy=${COPY:-no} close=${CLOSE:-wm}
  shift 3
  local recording=$work/$name.raw
  start_recording "$recording"
  local parec_pid=$recorder
  # OPEN_WITH: started by open-with.exe through that registered class
  # instead, which waits for the program and ends with its status.
  if [ -n "${OPEN_WITH:-}" ]; then
    (cd "$fixtures" && exec "$wine_run" "$open_with" "$OPEN_WITH" "$@") >"$work/$name.log" 2>&1 &
  else
    (cd "$fixtures" && exec "$wine_run" "${KELVORIN_EXE:-$win_kelvorin}" "$@") >"$work/$name.log" 2>&1 &
  fi
  local app=$!
  pids+=("$app")
  local id
  id=$(timeout 30 xdotool search --sync --onlyvisible --name '^Kelvorin$' 2>/dev/null | head -n1) || true
  if [ -z "$id" ]; then
    fail "window $name: no window captioned Kelvorin appeared"
    stop "$app" "$parec_pid"
    return
  fi
  # DIALOG=cancel: started without a file, the window offers the open
  # dialog at once; it is looked at (DIALOG_SHOT) and cancelled.
  if [ "${DIALOG:-}" = cancel ]; then
    local dialog
    dialog=$(timeout 30 xdotool search --sync --onlyvisible --name '^(開く|Open)$' 2>/dev/null | head -n1) || true
    if [ -z "$dialog" ]; then
      fail "window $name: no open dialog appeared"
    else
      sleep 1
      [ -z "${DIALOG_SHOT:-}" ] || import -window root "$DIALOG_SHOT"
      xdotool windowactivate --sync "$dialog" >/dev/null 2>&1 || true
      xdotool key Escape
      sleep 0.5
      if xdotool search --onlyvisible --name '^(開く|Open)$' >/dev/null 2>&1; then
        fail "window $name: the open dialog stayed after Escape"
      else
        echo "ok   window $name: the open dialog came up at once and Escape cancelled it"
      fi
    fi
  fi
  sleep 1  # let it paint
  eval "$(xdotool getwindowgeometry --shell "$id")"
  if [ "$WIDTH" -ne 442 ] || [ "$HEIGHT" -ne 336 ]; then
    fail "window $name: client area ${WIDTH}x${HEIGHT}, expected 442x336 at 96 dpi"
  fi
  if [ -n "$shot" ]; then
    # The client area and the frame's title bar above it.
    import -window root -crop "$((WIDTH + 8))x$((HEIGHT + 40))+$((X - 4))+$((Y - 36))" +repage "$shot"
    if "$check_plot" --blue --size 437x100 "$shot" >"$work/$name.plot" 2>&1; then
      echo "ok   window $name: plot found in the screenshot ($shot)"
    else
      cat "$work/$name.plot" >&2
      fail "window $name: the screenshot's plot"
    fi
  fi

  press_play "$id" "$press" "$recording" || fail "window $name: parec records nothing"
  if heard "$recording" "$expect"; then
    echo "ok   window $name, $press: $expect ($heard_result)"
  else
    fail "window $name, $press: expected $expect, heard $heard_result"
  fi

  if [ "$copy" = yes ]; then
    xdotool windowactivate --sync "$id" >/dev/null 2>&1 || true
    xdotool key ctrl+a && sleep 0.2 && xdotool key ctrl+c && sleep 0.5
    local copied report
    copied=$(xclip -o -selection clipboard 2>/dev/null | tr -d '\r') || true
    report=$(cd "$fixtures" && "$linux_report" "$@")
    if [ -n "$copied" ] && [ "$copied" = "$report" ]; then
      echo "ok   window $name: Ctrl+A, Ctrl+C copied the report ($(wc -l <<<"$copied") lines)"
    else
      fail "window $name: the clipboard after Ctrl+A, Ctrl+C does not hold the report"
      diff <(echo "$report") <(echo "$copied") | head -n 5 >&2 || true
    fi
  fi

  case $close in
    wm) wmctrl -i -c "$id" ;;
    Escape | ctrl+w)
      xdotool windowactivate --sync "$id" >/dev/null 2>&1 || true
      xdotool key "$close" ;;
  esac
  local tries=100
  while kill -0 "$app" 2>/dev/null && [ $tries -gt 0 ]; do sleep 0.1; tries=$((tries - 1)); done
  if kill -0 "$app" 2>/dev/null; then
    fail "window $name: the program did not end when its window was closed ($close)"
    stop "$app"
    return
  fi
  local status=0
  wait "$app" || status=$?
  stop "$app"
  [ "$status" -eq 0 ] || fail "window $name: the program ended with status $status"
}

SHOT=$screenshot COPY=yes TZ=UTC window tone-16-stereo tone enter tone-16-stereo.wav
CLOSE=Escape window tone-8-mono tone click tone-8-mono.wav
CLOSE=ctrl+w window tone-24-stereo tone tab-space tone-24-stereo.wav
DIALOG=cancel DIALOG_SHOT=$win_dir/open-dialog-wine.png window no-argument silence enter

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
  (cd "$fixtures" && exec "$wine_run" "$win_kelvorin" short-16-stereo.wav) >"$work/$name.log" 2>&1 &
  local app=$!
  pids+=("$app")
  local id
  id=$(timeout 30 xdotool search --sync --onlyvisible --name '^Kelvorin$' 2>/dev/null | head -n1) || true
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
mkdir -p "$fixtures/dir with space"
cp "$fixtures/tone-16-stereo.wav" "$fixtures/dir with space/a.wav"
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
# crashed it under Wine). Each round: open, Enter, close at once, status 0.
closes=${KELVORIN_CLOSE_ROUNDS:-50}
closes_started=$SECONDS
crashed=0
for round in $(seq "$closes"); do
  (cd "$fixtures" && exec "$wine_run" "$win_kelvorin" tone-16-stereo.wav) >"$work/close-$round.log" 2>&1 &
  app=$!
  pids+=("$app")
  id=$(timeout 30 xdotool search --sync --onlyvisible --name '^Kelvorin$' 2>/dev/null | head -n1) || true
  if [ -z "$id" ]; then
    fail "close $round: no window appeared"
    stop "$app"
    continue
  fi
  xdotool windowactivate --sync "$id" >/dev/null 2>&1 || true
  xdotool key Return
  sleep 0.$((RANDOM % 5 + 1))  # somewhere in the tone's first half second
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

# --- 4. Resources and the console ---------------------------------------------------
# resource_types EXE: the resource types at the top of its resource directory,
# in hexadecimal (3 icon, e group icon, 10 version, 18 manifest).
resource_types() {
  x86_64-w64-mingw32-objdump -p "$1" | sed -n '/Resource Directory section/,$p' |
    sed -n 's/^[0-9a-f]\{3\}   Entry: ID: 0x0*\([0-9a-f]*\),.*/\1/p' | sort | tr '\n' ' '
}
for exe in "$win_kelvorin" "$win_report"; do
  program=$(basename "$exe" .exe)
  types=$(resource_types "$exe")
  manifest=$(strings "$exe" | sed -n '/<assembly /,/<\/assembly>/p')
  version=$(strings -el "$exe" | tr '\n' ' ')
  if [ "$types" != "10 18 3 e " ]; then
    fail "$program.exe: resource types '$types', expected icon, group icon, version and manifest"
  elif ! grep -q 'Microsoft.Windows.Common-Controls" version="6.0.0.0"' <<<"$manifest" ||
       ! grep -q '>PerMonitorV2, PerMonitor</dpiAwareness>' <<<"$manifest" ||
       ! grep -q '>true</longPathAware>' <<<"$manifest"; then
    fail "$program.exe: the manifest lacks common controls 6, per-monitor DPI or long paths"
  elif [[ $version != *"ProductName Kelvorin "* || $version != *"FileVersion $project_version "* ||
          $version != *"OriginalFilename $program.exe "* || $version != *"LegalCopyright Copyright (c) 2026 The Kelvorin developers"* ]]; then
    fail "$program.exe: version information: $version"
  else
    echo "ok   $program.exe carries an icon, a manifest and version $project_version"
  fi
done
icon_sizes=$(icotool -l "$win_dir/packaging/windows/kelvorin.ico" | sed -n 's/.*--width=\([0-9]*\).*/\1/p' | tr '\n' ' ')
if [ "$icon_sizes" = "16 20 24 32 40 48 64 96 128 256 " ]; then
  echo "ok   kelvorin.ico: $icon_sizes"
else
  fail "kelvorin.ico holds sizes '$icon_sizes'"
fi

# The report on a console of its own: Wine's console on a terminal (tmux)
# shows what WriteConsoleW wrote; raw UTF-8 bytes would be read in the
# console's code page (932) and come out garbled. Standard error too: a
# wrong call prints the Japanese argument back with the usage.
console_started=$SECONDS
tmux -S "$tmux_socket" -f /dev/null new-session -d -x 250 -y 60 \
  "cd '$fixtures' && TZ=UTC '$wine_run' '$win_report' 音声ファイル.wav; echo; TZ=UTC '$wine_run' '$win_report' --size 音 x.wav; echo 'end of run'; sleep 600"
wait_for_screen() { tmux -S "$tmux_socket" capture-pane -p -t 0 | grep -q 'end of run'; }
for _ in 1 2 3; do wait_for wait_for_screen && break; done
tmux -S "$tmux_socket" capture-pane -p -t 0 | sed 's/ *$//' >"$work/console.screen"
tmux -S "$tmux_socket" kill-server 2>/dev/null || true
(cd "$fixtures" && TZ=UTC "$linux_report" 音声ファイル.wav) >"$work/console.linux" || true
lines=$(wc -l <"$work/console.linux")
if ! head -n "$lines" "$work/console.screen" | cmp -s - "$work/console.linux"; then
  fail "the report on Wine's console differs from the Linux report:"
  diff <(head -n "$lines" "$work/console.screen") "$work/console.linux" | head -n 10 >&2 || true
elif ! grep -qF "kelvorin-report: the size must be WxH, each side from 1 to 8192, not '音'" "$work/console.screen"; then
  fail "the error message on Wine's console:"
  cat "$work/console.screen" >&2
else
  echo "ok   report and error message on Wine's console as on Linux ($((SECONDS - console_started)) s)"
fi

# --- 5. The zip, the installer and the uninstaller ------------------------------------
package_started=$SECONDS
package_name=Kelvorin-$project_version-win64
rm -f "$win_dir/$package_name".zip "$win_dir/$package_name".exe
if ! (cd "$win_dir" && cpack -G "ZIP;NSIS") >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log" >&2
  fail "cpack"
fi
# is_stripped EXE: no debug sections and no symbol table.
is_stripped() {
  ! x86_64-w64-mingw32-objdump -h "$1" | grep -q '\.debug_' &&
    x86_64-w64-mingw32-objdump -t "$1" 2>&1 | grep -q 'no symbols'
}
mkdir "$work/zip"
(cd "$work/zip" && cmake -E tar xf "$win_dir/$package_name.zip") || fail "the zip does not unpack"
zip_dir=$work/zip/$package_name
zip_ok=yes
for f in kelvorin.exe kelvorin-report.exe README.md README.txt LICENSE licences/mingw-w64-runtime.txt \
         licences/gcc-runtime.txt; do
  [ -s "$zip_dir/$f" ] || { fail "the zip lacks $f"; zip_ok=no; }
done
if [ -s "$zip_dir/README.txt" ] && { grep -q $'[^\r]$' "$zip_dir/README.txt" ||
                                     ! grep -q '^## Windows' "$zip_dir/README.txt"; }; then
  fail "the zip's README.txt lacks the Windows section or a CR LF line end"
  zip_ok=no
fi
for exe in kelvorin.exe kelvorin-report.exe; do
  [ ! -f "$zip_dir/$exe" ] || is_stripped "$zip_dir/$exe" || { fail "$exe in the zip is not stripped"; zip_ok=no; }
done
[ $zip_ok = no ] || echo "ok   $package_name.zip: stripped programs ($(($(stat -c %s "$zip_dir/kelvorin.exe") / 1024)) KiB), README, licence texts"

# A fresh prefix, as on a machine that never had Kelvorin.
installer=$win_dir/$package_name.exe
export WINEPREFIX=$install_prefix
"$wine_run" wineboot -u >/dev/null 2>&1 || true
"$wine_run" wineboot </dev/null >/dev/null 2>&1 || true
user_dir=$WINEPREFIX/drive_c/users/$(id -un)
install_dir=$user_dir/AppData/Local/Programs/Kelvorin
shortcut=$user_dir/AppData/Roaming/Microsoft/Windows/Start\ Menu/Programs/Kelvorin.lnk
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Kelvorin'
app_key='HKCU\Software\Classes\Applications\kelvorin.exe'
open_with_key='HKCU\Software\Classes\.wav\OpenWithList\kelvorin.exe'
open_with_keys=("$open_with_key" 'HKCU\Software\Classes\.wave\OpenWithList\kelvorin.exe'
                'HKCU\Software\Classes\.bwf\OpenWithList\kelvorin.exe')
# registry_value KEY NAME: the value's data (NAME empty: the key's default).
registry_value() {
  local args=(/v "$2")
  [ -n "$2" ] || args=(/ve)
  KELVORIN_WINE_LANG=en_US.UTF-8 "$wine_run" reg query "$1" "${args[@]}" 2>/dev/null |
    sed -n 's/^ *[^ ].*  *REG_[A-Z_]*  *//p' | tr -d '\r'
}
has_key() { KELVORIN_WINE_LANG=en_US.UTF-8 "$wine_run" reg query "$1" >/dev/null 2>&1; }

"$wine_run" "$installer" /S >"$work/install.log" 2>&1 || fail "the installer ended with status $?"
installed_exe=$install_dir/kelvorin.exe
windows_install_dir='C:\users\'"$(id -un)"'\AppData\Local\Programs\Kelvorin'
install_ok=yes
for f in kelvorin.exe kelvorin-report.exe README.md README.txt LICENSE uninstall.exe; do
  [ -f "$install_dir/$f" ] || { fail "install: $f is not in $install_dir"; install_ok=no; }
done
[ -f "$shortcut" ] || { fail "install: no Start-menu shortcut"; install_ok=no; }
expect_value() {
  local got
  got=$(registry_value "$1" "$2")
  [ "$got" = "$3" ] || { fail "install: $1 ${2:-(default)} is '$got', expected '$3'"; install_ok=no; }
}
expect_value "$uninstall_key" DisplayName Kelvorin
expect_value "$uninstall_key" DisplayVersion "$project_version"
expect_value "$uninstall_key" DisplayIcon "$windows_install_dir\kelvorin.exe,0"
expect_value "$uninstall_key" UninstallString "\"$windows_install_dir\uninstall.exe\""
expect_value "$app_key\shell\open\command" "" "\"$windows_install_dir\kelvorin.exe\" \"%1\""
# The installer may still be writing its last keys when it returns.
wait_for has_key "$open_with_key" || { fail "install: no $open_with_key"; install_ok=no; }
for key in "${open_with_keys[@]}"; do
  has_key "$key" || { fail "install: no $key"; install_ok=no; }
done
[ $install_ok = no ] || echo "ok   silent install: files, shortcut, uninstall and Open-with keys ($((SECONDS - package_started)) s)"

# The installed program, started directly and through "Open with" on a path
# with spaces, given as Explorer gives it: whole, in quotation marks.
KELVORIN_EXE=$installed_exe window installed tone enter tone-8-mono.wav
windows_fixtures="Z:${fixtures//\//\\}"
OPEN_WITH='Software\Classes\Applications\kelvorin.exe' window open-with tone enter "$windows_fixtures\dir with space\a.wav"
if grep -qF "\"$windows_install_dir\kelvorin.exe\" \"$windows_fixtures\dir with space\a.wav\"" "$work/open-with.log"; then
  echo "ok   Open with ran: $(head -n1 "$work/open-with.log")"
else
  fail "Open with ran: $(cat "$work/open-with.log")"
fi

# While the installed window is open, the installer and the uninstaller both
# refuse, and the uninstaller leaves its files and keys in place.
(cd "$fixtures" && exec "$wine_run" "$installed_exe" tone-8-mono.wav) >"$work/running.log" 2>&1 &
running_app=$!
pids+=("$running_app")
running_id=$(timeout 30 xdotool search --sync --onlyvisible --name '^Kelvorin$' 2>/dev/null | head -n1) || true
if [ -z "$running_id" ]; then
  fail "refusal: the installed window did not appear"
else
  status=0; "$wine_run" "$installer" /S >"$work/reinstall.log" 2>&1 || status=$?
  [ "$status" -ne 0 ] || fail "the installer went on while Kelvorin ran (status 0)"
  "$wine_run" "$install_dir/uninstall.exe" /S >"$work/uninstall-running.log" 2>&1 || true
  sleep 5  # the uninstaller's copy would have done its work by now
  if [ -f "$installed_exe" ] && has_key "$uninstall_key"; then
    echo "ok   installer and uninstaller refuse while Kelvorin runs (installer status $status)"
  else
    fail "the uninstaller went on while Kelvorin ran"
  fi
  xdotool key --window "$running_id" Escape 2>/dev/null || true
fi
for _ in $(seq 100); do kill -0 "$running_app" 2>/dev/null || break; sleep 0.1; done
stop "$running_app"

# The uninstaller copies itself away and returns at once; its copy does the work.
"$wine_run" "$install_dir/uninstall.exe" /S >"$work/uninstall.log" 2>&1 || fail "the uninstaller ended with status $?"
uninstalled() { [ ! -e "$install_dir" ] && ! has_key "$uninstall_key"; }
for _ in 1 2 3; do wait_for uninstalled && break; done
uninstall_ok=yes
[ ! -e "$install_dir" ] || { fail "uninstall left $(ls -A "$install_dir" | tr '\n' ' ')"; uninstall_ok=no; }
[ ! -e "$shortcut" ] || { fail "uninstall left the shortcut"; uninstall_ok=no; }
for key in "$uninstall_key" "$app_key" "${open_with_keys[@]}"; do
  ! has_key "$key" || { fail "uninstall left $key"; uninstall_ok=no; }
done
[ $uninstall_ok = no ] || echo "ok   silent uninstall: no files, shortcut or keys left"
echo "ok   distribution checks ($((SECONDS - package_started)) s)"

echo "windows-check: $((SECONDS - started)) s, $failures failure(s)"
if [ "$failures" -eq 0 ]; then
  echo PASS
else
  echo FAIL
  exit 1
fi
