# Sourced by windows-check.sh and by each check in this folder: installs what
# is missing, builds the Windows programs (and the Linux ones they are
# compared with), starts a display, a sound server and a Wine server of its
# own, makes the fixture files, and defines what the checks share: fail,
# window (a window opened, Play pressed and listened to, closed) and
# finish_checks. Everything it starts ends with the shell that sourced it.
# See windows-check.sh for what is checked and the environment it reads.
[ -z "${windows_check_common:-}" ] || return 0
windows_check_common=yes
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
root=$PWD
started=$SECONDS

linux_dir=$root/${KELVORIN_BUILD_DIR:-build}
win_dir=$root/${KELVORIN_WIN_BUILD_DIR:-build-win}
screenshot=${KELVORIN_WINDOWS_SCREENSHOT:-$win_dir/window-wine.png}
wine_run=$root/cmake/wine-run.sh
source "$root/scripts/configure.sh"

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
  # libsndfile decodes the strip's compressed blocks, as on Linux: Debian's
  # own source, static, without the external codecs (FLAC, Vorbis, MPEG).
  bash scripts/windows/cross-build-debian-source.sh libsndfile -DENABLE_EXTERNAL_LIBS=OFF -DENABLE_MPEG=OFF \
    -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF -DENABLE_CPACK=OFF -DINSTALL_MANPAGES=OFF -DBUILD_REGTEST=OFF
  configure_preset windows "$win_dir"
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
mkdir -m 700 "$work/run"
# The prefix's Music, Documents and Desktop are links into this home: it stays
# with the prefix, or a later run would find them dangling (and Wine's file
# dialogs opened in such a folder stop answering).
home=$win_dir/home
mkdir -p "$home"
# The prefix lives with the build; a persistent wineserver saves its start-up
# on every one of the many short runs below.
export WINEPREFIX=$win_dir/wineprefix WINEDEBUG=-all
# Nothing of the checks may reach the real home folder: no menu entries or
# icons from winemenubuilder, no settings of the tools under Wine.
export WINEDLLOVERRIDES="winemenubuilder.exe=d${WINEDLLOVERRIDES:+;$WINEDLLOVERRIDES}" HOME=$home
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
  # By name: the packages check points WINEPREFIX at the installer's prefix.
  [ $wineserver_started = no ] || WINEPREFIX=$win_dir/wineprefix wineserver_cmd -k 2>/dev/null || true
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
HOME=$home openbox >"$work/openbox.log" 2>&1 &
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


# --- Fixtures -----------------------------------------------------------------------
fixtures=$work/fixtures
# The fixture corpus (tests/corpus/rows): the same files as the Linux corpus
# check, one date on every file.
bash "$root/tests/corpus/make-corpus.sh" "$linux_dir/tools" "$fixtures"
cd "$fixtures"
"$make_wave" 'two words.wav' 8 1 0.1 440
# One date, as the corpus's: JSON gives the time to the nanosecond, which a
# file made now would not share with Windows' 100 ns steps.
touch -d '2024-01-02 03:04:05 UTC' 'two words.wav'
mkdir folder.wav
# A path with spaces, as Windows quotes it on a command line.
mkdir "dir with space"
cp tone-16-stereo.wav "dir with space/a.wav"

cd "$root"

# open_kelvorin LOG PROGRAM [ARGUMENT...]: starts a Windows program in the
# fixtures folder under Wine and waits for a window captioned Kelvorin.
# Leaves the process id in `app` and the window's id in `id`, empty when no
# window came; a caller declares both local.
open_kelvorin() {
  local log=$1
  shift
  # A window of a program that was just closed can still be mapped for a
  # moment; it is not this program's. Its id is free again once it is gone,
  # and the X server may give it to the new window: wait for it to go, so
  # that the ids left over are only those that stay.
  local before candidate tries=450 gone=50
  while [ -n "$(xdotool search --onlyvisible --name '^Kelvorin$' 2>/dev/null)" ] && [ $gone -gt 0 ]; do
    sleep 0.2
    gone=$((gone - 1))
  done
  before=" $(xdotool search --onlyvisible --name '^Kelvorin$' 2>/dev/null | tr '\n' ' ') " || true
  (cd "$fixtures" && exec "$wine_run" "$@") >"$log" 2>&1 &
  app=$!
  pids+=("$app")
  # A first start in a prefix just made (the installed program's) can take
  # most of a minute on a loaded machine; a window that never comes still
  # fails, only later.
  id=
  while [ -z "$id" ] && [ $tries -gt 0 ]; do
    for candidate in $(xdotool search --onlyvisible --name '^Kelvorin$' 2>/dev/null); do
      [[ $before == *" $candidate "* ]] || { id=$candidate; break; }
    done
    [ -n "$id" ] || { sleep 0.2; tries=$((tries - 1)); }
  done
}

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
  local app id
  if [ -n "${OPEN_WITH:-}" ]; then
    open_kelvorin "$work/$name.log" "$open_with" "$OPEN_WITH" "$@"
  else
    open_kelvorin "$work/$name.log" "${KELVORIN_EXE:-$win_kelvorin}" "$@"
  fi
  if [ -z "$id" ]; then
    fail "window $name: no window captioned Kelvorin appeared"
    stop "$app" "$parec_pid"
    return
  fi
  # DIALOG=cancel: started without a file, the window offers the open
  # dialog at once; it is looked at (DIALOG_SHOT) and cancelled. FIRST_SHOT
  # shoots the window after that.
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
  # FIRST_SHOT: the window as the dialog left it (the rejection line and the
  # hint), shot to be looked at; it has no plot to check.
  if [ -n "${FIRST_SHOT:-}" ]; then
    import -window root -crop "$((WIDTH + 8))x$((HEIGHT + 40))+$((X - 4))+$((Y - 36))" +repage "$FIRST_SHOT"
    echo "ok   window $name: first start shot ($FIRST_SHOT)"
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
    # The window ends the report with its verdict line; the files copied
    # here are whole.
    report=$(cd "$fixtures" && "$linux_report" "$@")$'\n'"判定－ 正常"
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

# finish_checks: the time taken and the count of failures; PASS, or FAIL and
# exit status 1.
finish_checks() {
  echo "windows-check: $((SECONDS - started)) s, $failures failure(s)"
  if [ "$failures" -eq 0 ]; then
    echo PASS
  else
    echo FAIL
    exit 1
  fi
}
