#!/usr/bin/env bash
# kelvorin where no window can be opened: one line on standard error,
# nothing on standard output, exit status 1, and no abort.
#   no-display-check.sh KELVORIN WAVE
set -uo pipefail
kelvorin=$1 wave=$2
expected="kelvorin: no display to open a window on; kelvorin-report PATH prints the report"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# check NAME ENV-ARGUMENT...: runs kelvorin under `env ENV-ARGUMENT...`
# (the -u options first, then the settings).
check() {
  local name=$1 status=0
  shift
  env "$@" XDG_RUNTIME_DIR="$work" "$kelvorin" "$wave" >"$work/out" 2>"$work/err" || status=$?
  if [ "$status" -eq 1 ] && [ "$(cat "$work/err")" = "$expected" ] && [ ! -s "$work/out" ]; then
    echo "ok   $name"
  else
    echo "FAIL $name: status $status, stderr: $(head -c 300 "$work/err")"
    failures=$((failures + 1))
  fi
}

check no_display_at_all -u DISPLAY -u WAYLAND_DISPLAY -u WAYLAND_SOCKET -u QT_QPA_PLATFORM
check display_with_no_server_behind_it -u WAYLAND_DISPLAY -u WAYLAND_SOCKET -u QT_QPA_PLATFORM DISPLAY=:4093
check xcb_asked_for_without_display -u DISPLAY -u WAYLAND_DISPLAY -u WAYLAND_SOCKET QT_QPA_PLATFORM=xcb
check wayland_socket_missing -u DISPLAY -u WAYLAND_SOCKET QT_QPA_PLATFORM='wayland;xcb' WAYLAND_DISPLAY=kelvorin-none
[ "$failures" -eq 0 ]
