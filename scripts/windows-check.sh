#!/usr/bin/env bash
# windows-check.sh: builds the native Windows programs with mingw-w64 into
# build-win/ and checks them under Wine:
#   1. the toolkit-free unit tests and the tests of the Windows layers;
#   2. kelvorin-report.exe imports nothing from user32, gdi32, comctl32 or
#      comdlg32 (objdump -p), and prints byte for byte what the Linux
#      kelvorin-report prints, with the same exit status, for a set of
#      generated files, one at a time and many in one call (--files-from
#      lists, --jobs), and with --details; its --json lines match Linux's
#      but for the system's wording of a reason;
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
#
# The checks live in scripts/windows/, one script each, in the order above;
# each also runs alone (bash scripts/windows/window.sh). What they share is
# scripts/windows/common.sh.
set -euo pipefail
source "$(dirname "$0")/windows/common.sh" "$@"
for check in unit-tests reports window resources packages; do
  source "$root/scripts/windows/$check.sh"
done
finish_checks
