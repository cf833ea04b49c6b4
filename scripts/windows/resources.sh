#!/usr/bin/env bash
# 4. Resources (icon, manifest, version) and the report on a real console.
# Part of windows-check.sh; run alone, it does the shared set-up first
# (scripts/windows/common.sh) and ends with PASS or FAIL.
if [ -z "${windows_check_common:-}" ]; then
  set -euo pipefail
  source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
  windows_check_alone=yes
fi
cd "$root"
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
          $version != *"OriginalFilename $program.exe "* || $version != *"LegalCopyright Copyright (c) 2026 The Kelvorin developers"* ||
          $version != *"040904B0 "* || $version != *"041104B0 "* ]]; then
    fail "$program.exe: version information: $version"
  else
    echo "ok   $program.exe carries an icon, a manifest and version $project_version in English and Japanese"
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

# Through cmd's own tools, which read the ANSI code page: the report piped
# to more, and written to a file that type shows. Each shows the Linux
# report's lines, one a line (CR LF), none merged or garbled.
pipe_started=$SECONDS
windows_report="Z:${win_report//\//\\}"
tmux -S "$tmux_socket" -f /dev/null new-session -d -x 250 -y 80 \
  "cd '$fixtures' && export TZ=UTC && '$wine_run' cmd /c '$windows_report 音声ファイル.wav | more'; '$wine_run' cmd /c '$windows_report 音声ファイル.wav > %TEMP%\\kelvorin-o.txt & type %TEMP%\\kelvorin-o.txt'; echo 'end of run'; sleep 600"
for _ in 1 2 3; do wait_for wait_for_screen && break; done
tmux -S "$tmux_socket" capture-pane -p -t 0 -S -200 | sed 's/ *$//' >"$work/pipe.screen"
tmux -S "$tmux_socket" kill-server 2>/dev/null || true
missing_lines=0
while IFS= read -r line; do
  [ -z "$line" ] && continue
  [ "$(grep -cxF -- "$line" "$work/pipe.screen")" -ge 2 ] || missing_lines=$((missing_lines + 1))
done <"$work/console.linux"
if [ "$missing_lines" -eq 0 ]; then
  echo "ok   the report through | more and in a file shown by type, as on Linux ($((SECONDS - pipe_started)) s)"
else
  fail "$missing_lines report lines are not shown whole by more and type:"
  head -n 40 "$work/pipe.screen" >&2
fi

cd "$root"
[ -z "${windows_check_alone:-}" ] || finish_checks
