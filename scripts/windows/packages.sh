#!/usr/bin/env bash
# 5. The zip, the installer and the uninstaller.
# Part of windows-check.sh; run alone, it does the shared set-up first
# (scripts/windows/common.sh) and ends with PASS or FAIL.
if [ -z "${windows_check_common:-}" ]; then
  set -euo pipefail
  source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
  windows_check_alone=yes
fi
cd "$root"
package_started=$SECONDS
package_name=Kelvorin-$project_version-win64
rm -f "$win_dir/$package_name".zip "$win_dir/$package_name".exe
if ! (cd "$win_dir" && cpack -G "ZIP;NSIS") >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log" >&2
  fail "cpack"
fi
# is_stripped EXE: no debug sections and no symbol table. objdump says so
# in the locale's language: read it in English whatever the machine's.
is_stripped() {
  ! LC_ALL=C x86_64-w64-mingw32-objdump -h "$1" | grep -q '\.debug_' &&
    LC_ALL=C x86_64-w64-mingw32-objdump -t "$1" 2>&1 | grep -q 'no symbols'
}
mkdir "$work/zip"
(cd "$work/zip" && cmake -E tar xf "$win_dir/$package_name.zip") || fail "the zip does not unpack"
zip_dir=$work/zip/$package_name
zip_ok=yes
for f in kelvorin.exe kelvorin-report.exe README.txt LICENSE.txt licences/mingw-w64-runtime.txt \
         licences/gcc-runtime.txt; do
  [ -s "$zip_dir/$f" ] || { fail "the zip lacks $f"; zip_ok=no; }
done
# README.txt and LICENSE.txt: plain text for Notepad, every line ending in
# CR LF; README.txt for Windows users, with no Markdown (headings, code
# fences, links) and no Linux commands.
for f in README.txt LICENSE.txt; do
  [ ! -s "$zip_dir/$f" ] || ! grep -q $'[^\r]$' "$zip_dir/$f" || { fail "the zip's $f has a line without CR LF"; zip_ok=no; }
done
if [ -s "$zip_dir/README.txt" ] &&
   { grep -qE '^#|```|\]\(|apt-get|cmake|\.deb' "$zip_dir/README.txt" || ! grep -q 'kelvorin-report \*\.wav | more' "$zip_dir/README.txt"; }; then
  fail "the zip's README.txt is not the Windows users' text"
  zip_ok=no
fi
[ ! -e "$zip_dir/README.md" ] && [ ! -e "$zip_dir/LICENSE" ] || { fail "the zip still holds README.md or LICENSE"; zip_ok=no; }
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

# A copy running elsewhere (the zip's window) is no reason to refuse.
open_kelvorin "$work/zip-running.log" "$zip_dir/kelvorin.exe" tone-8-mono.wav
zip_app=$app zip_id=$id
[ -n "$zip_id" ] || fail "the zip's window did not appear"
"$wine_run" "$installer" /S >"$work/install.log" 2>&1 || fail "the installer ended with status $? while the zip's copy ran"
# Closed as a user would, through the window manager: a copy killed instead
# can leave this prefix's server half way, and its window may linger.
[ -z "$zip_id" ] || wmctrl -i -c "$zip_id" 2>/dev/null || true
for _ in $(seq 100); do kill -0 "$zip_app" 2>/dev/null || break; sleep 0.1; done
kill -0 "$zip_app" 2>/dev/null && fail "the zip's window did not end when closed"
stop "$zip_app"
zip_gone() { ! xdotool search --onlyvisible --name '^Kelvorin$' >/dev/null 2>&1; }
wait_for zip_gone || fail "the zip's window stayed on screen after its program ended"
installed_exe=$install_dir/kelvorin.exe
windows_install_dir='C:\users\'"$(id -un)"'\AppData\Local\Programs\Kelvorin'
install_ok=yes
for f in kelvorin.exe kelvorin-report.exe README.txt LICENSE.txt uninstall.exe; do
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
open_kelvorin "$work/running.log" "$installed_exe" tone-8-mono.wav
running_app=$app running_id=$id
if [ -z "$running_id" ]; then
  fail "refusal: the installed window did not appear"
else
  status=0; "$wine_run" "$installer" /S >"$work/reinstall.log" 2>&1 || status=$?
  [ "$status" -ne 0 ] || fail "the installer went on while Kelvorin ran (status 0)"
  # In place, as Settings' quiet command runs it: it waits, with its status.
  un_status=0
  "$wine_run" "$install_dir/uninstall.exe" /S "_?=$windows_install_dir" >"$work/uninstall-running.log" 2>&1 ||
    un_status=$?
  [ "$un_status" -eq 2 ] || fail "the uninstaller in place ended with status $un_status while Kelvorin ran, not 2"
  # Plainly: its copy refuses, after the original has returned.
  "$wine_run" "$install_dir/uninstall.exe" /S >"$work/uninstall-copy-running.log" 2>&1 || true
  sleep 5  # the uninstaller's copy would have done its work by now
  if [ -f "$installed_exe" ] && [ -f "$install_dir/uninstall.exe" ] && has_key "$uninstall_key"; then
    echo "ok   installer and uninstaller refuse while Kelvorin runs (installer status $status, uninstaller $un_status)"
  else
    fail "the uninstaller went on while Kelvorin ran"
  fi
  wmctrl -i -c "$running_id" 2>/dev/null || true
fi
for _ in $(seq 100); do kill -0 "$running_app" 2>/dev/null || break; sleep 0.1; done
stop "$running_app"

# The same while the installed kelvorin-report.exe runs (reading a list
# from a pipe that stays open): both refuse, and nothing is removed.
mkfifo "$work/hold-list"
"$wine_run" "$install_dir/kelvorin-report.exe" --files-from - <"$work/hold-list" >"$work/report-running.log" 2>&1 &
report_app=$!
pids+=("$report_app")
exec 9>"$work/hold-list"
report_started() { pgrep -f 'kelvorin-report\.exe --files-from' >/dev/null; }
wait_for report_started || wait_for report_started || fail "refusal: the installed kelvorin-report.exe did not start"
sleep 2  # its image mapped
# Neither gets the list's writing end: a Wine process they start would
# keep it open, and the report under test would never see its list end.
status=0; "$wine_run" "$installer" /S >"$work/reinstall-report.log" 2>&1 9>&- || status=$?
[ "$status" -ne 0 ] || fail "the installer went on while kelvorin-report.exe ran (status 0)"
"$wine_run" "$install_dir/uninstall.exe" /S >"$work/uninstall-report-running.log" 2>&1 9>&- || true
sleep 5  # the uninstaller's copy would have done its work by now
if [ -f "$install_dir/kelvorin-report.exe" ] && [ -f "$installed_exe" ] && [ -f "$install_dir/uninstall.exe" ] &&
   has_key "$uninstall_key"; then
  echo "ok   installer and uninstaller refuse while kelvorin-report.exe runs (installer status $status)"
else
  fail "the uninstaller went on while kelvorin-report.exe ran: left $(ls -A "$install_dir" 2>/dev/null | tr '\n' ' ')"
fi
exec 9>&-  # the list ends, and so does the program
for _ in $(seq 100); do kill -0 "$report_app" 2>/dev/null || break; sleep 0.1; done
stop "$report_app"

# In place, as Settings' quiet command runs it: status 0 once it is done;
# the folder and the uninstaller go a moment after it has ended.
quiet_command=$(registry_value "$uninstall_key" QuietUninstallString)
[ "$quiet_command" = "\"$windows_install_dir\uninstall.exe\" /S _?=$windows_install_dir" ] ||
  fail "QuietUninstallString: $quiet_command"
"$wine_run" "$install_dir/uninstall.exe" /S "_?=$windows_install_dir" >"$work/uninstall.log" 2>&1 ||
  fail "the uninstaller ended with status $?"
uninstalled() { [ ! -e "$install_dir" ] && ! has_key "$uninstall_key"; }
for _ in 1 2 3; do wait_for uninstalled && break; done
uninstall_ok=yes
# Neither the refusing copies nor the uninstall leave NSIS's copy folders.
copies_gone() { [ -z "$(find "$user_dir" -maxdepth 4 -name '~nsu*.tmp' 2>/dev/null)" ]; }
for _ in 1 2 3; do wait_for copies_gone && break; done
copies_gone || { fail "uninstall left $(find "$user_dir" -maxdepth 4 -name '~nsu*.tmp' | tr '\n' ' ')"; uninstall_ok=no; }
[ ! -e "$install_dir" ] || { fail "uninstall left $(ls -A "$install_dir" | tr '\n' ' ')"; uninstall_ok=no; }
[ ! -e "$shortcut" ] || { fail "uninstall left the shortcut"; uninstall_ok=no; }
for key in "$uninstall_key" "$app_key" "${open_with_keys[@]}"; do
  ! has_key "$key" || { fail "uninstall left $key"; uninstall_ok=no; }
done
[ $uninstall_ok = no ] || echo "ok   silent uninstall: no files, shortcut or keys left"
echo "ok   distribution checks ($((SECONDS - package_started)) s)"

cd "$root"
[ -z "${windows_check_alone:-}" ] || finish_checks
