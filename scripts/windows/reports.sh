#!/usr/bin/env bash
# 2. kelvorin-report.exe imports no window library; against the Linux
# kelvorin-report: text, --details, --scan, JSON, repairs and --plot pixels over the
# fixture and fuzz corpora.
# Part of windows-check.sh; run alone, it does the shared set-up first
# (scripts/windows/common.sh) and ends with PASS or FAIL.
if [ -z "${windows_check_common:-}" ]; then
  set -euo pipefail
  source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
  windows_check_alone=yes
fi
cd "$root"
# kelvorin-report.exe opens no window: it may import nothing from the window
# libraries (its PNG goes through WIC, which is COM, not USER or GDI).
imports=$(x86_64-w64-mingw32-objdump -p "$win_report" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr '\n' ' ') || true
window_imports=$(tr ' ' '\n' <<<"$imports" | grep -ixE '(user32|gdi32|comctl32|comdlg32)\.dll' | tr '\n' ' ') || true
if ! grep -qi 'kernel32\.dll' <<<"$imports"; then
  fail "kelvorin-report.exe: no import table read: '$imports'"
elif [ -n "$window_imports" ]; then
  fail "kelvorin-report.exe imports window libraries: $window_imports"
else
  echo "ok   kelvorin-report.exe imports no window library: $imports"
fi
cd "$fixtures"
# Into a file the Windows program writes the ANSI code page by default; the
# corpus is compared as UTF-8 (--charset utf-8), and with charset=ansi the
# Windows default against Linux's --charset ansi (CP932 with CR LF).
compare_report() {
  local name=$1
  shift
  local linux_status=0 win_status=0 linux_charset=() win_charset=(--charset utf-8)
  if [ "${charset:-}" = ansi ]; then linux_charset=(--charset ansi) win_charset=(); fi
  TZ=UTC "$linux_report" "${linux_charset[@]}" "$@" >"$work/$name.linux" 2>/dev/null || linux_status=$?
  TZ=UTC "$wine_run" "$win_report" "${win_charset[@]}" "$@" >"$work/$name.win" 2>"$work/$name.win.err" || win_status=$?
  # Wine itself now and then fails to start a program on a loaded machine and
  # leaves no output at all: run it once more then, and say so, so that a
  # second empty run is still a failure and a first one is seen.
  if [ -s "$work/$name.linux" ] && [ ! -s "$work/$name.win" ]; then
    echo "note report $name: nothing printed under Wine (status $win_status: $(head -c 300 "$work/$name.win.err" | tr '\n' ' ')); once more"
    win_status=0
    TZ=UTC "$wine_run" "$win_report" "${win_charset[@]}" "$@" >"$work/$name.win" 2>"$work/$name.win.err" || win_status=$?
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
# What cmd /u /c dir /b > list.txt writes: UTF-16 LE without a mark.
printf '%s\r\n' tone-8-mono.wav 音声ファイル.wav | iconv -f UTF-8 -t UTF-16LE >list-utf16
compare_report files-from-utf16 --files-from list-utf16
# The text into a file in the ANSI code page with CR LF, as cmd's type,
# more and findstr read it: the Windows default, Linux's --charset ansi.
charset=ansi compare_report ansi-by-default tone-16-stereo.wav 音声ファイル.wav missing.wav
[ "$(head -c 2 "$work/ansi-by-default.win" | od -An -tx1 | tr -d ' ')" = 3d3d ] &&
  grep -q $'\r$' "$work/ansi-by-default.win" && iconv -f CP932 -t UTF-8 "$work/ansi-by-default.win" |
  grep -q '^ファイル名－ 音声ファイル.wav'$'\r''$' ||
  fail "ansi: the Windows report into a file is not CP932 with CR LF"
# /? is the help on Windows.
if [ "$("$wine_run" "$win_report" --charset utf-8 '/?' 2>&1)" = "$("$linux_report" --help)" ]; then
  reports=$((reports + 1))
else
  fail "/? does not print the help"
fi
# Wildcards in Explorer's order, and one that matches nothing, said in the
# system's language; every reason of one run in that language: the list's
# (from the file layer) is worded as a missing file's.
mkdir order
for f in 10.wav 9.wav Beta.wav Zed.wav apple.wav; do cp tone-8-mono.wav "order/$f"; done
(cd order && "$wine_run" "$win_report" --charset utf-8 --json '*.wav' 'none*.flac' >"$work/order.win" 2>"$work/order.err") || true
got=$(jq -r .path "$work/order.win" | tr '\n' ' ')
[ "$got" = "9.wav 10.wav apple.wav Beta.wav Zed.wav " ] || fail "*.wav expands in the order '$got'"
grep -qxF 'kelvorin-report: 一致するファイルがありません－ none*.flac' "$work/order.err" ||
  fail "a pattern that matches nothing: $(cat "$work/order.err")"
"$wine_run" "$win_report" --charset utf-8 missing.wav >/dev/null 2>"$work/reason-file.err" || true
"$wine_run" "$win_report" --charset utf-8 --files-from missing.list >/dev/null 2>"$work/reason-list.err" || true
file_reason=$(sed -n 's/^kelvorin-report: missing\.wav: //p' "$work/reason-file.err")
list_reason=$(sed -n 's/^kelvorin-report: missing\.list: //p' "$work/reason-list.err")
if [ -n "$file_reason" ] && [ "$file_reason" = "$list_reason" ]; then
  echo "ok   a missing list and a missing file give one reason: $file_reason"
else
  fail "the reasons differ: file '$file_reason', list '$list_reason'"
fi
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
# The same JSON on a Western system (code page 1252): chunk ids and text
# never follow the system's code page.
KELVORIN_WINE_LANG=en_US.UTF-8 compare_json all-1252 --jobs 4 *.wav missing.wav
# The sound scan gives the same MD5, levels and loudness: the same decoders,
# nettle here BCrypt there, and the same loudness meter and true peak.
compare_report corpus-scan --scan --files-from list
compare_json scan --scan --jobs 2 *.wav
# The archive's checks: a policy's findings and the summary after them, the
# CSV table, the summary of earlier JSON Lines, and a run that resumes one
# (its paths, sizes and times read alike on both systems).
cat >ingest-policy.toml <<'TOML'
[format]
encodings = ["pcm"]
sample_rates = [44100]
bit_depths = [16]
[chunks]
required = ["LIST/INFO"]
[damage]
allowed = ["trailing-bytes"]
TOML
compare_json policy --policy ingest-policy.toml --summary --jobs 2 *.wav missing.wav
compare_report csv --csv --jobs 2 *.wav missing.wav
TZ=UTC "$linux_report" --json tone-16-stereo.wav no-riff.wav 44-bytes.wav >ingest-earlier.jsonl 2>/dev/null || true
compare_report summary-of --summary-of ingest-earlier.jsonl
compare_json resume --resume ingest-earlier.jsonl --jobs 2 *.wav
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
  (cd repair-win && TZ=UTC "$wine_run" "$win_report" --charset utf-8 "$@" >"$work/$name.win" 2>/dev/null) || win_status=$?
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
# The reasons are Japanese, as the report is, on any locale; a folder's too,
# which the system has no error of its own for.
for locale_lang in ja_JP.UTF-8 en_US.UTF-8; do
  mkdir -p a-folder
  for target in missing.wav a-folder; do
    reason=$(KELVORIN_WINE_LANG=$locale_lang TZ=UTC "$wine_run" "$win_report" --json "$target" 2>/dev/null |
      jq -r '.reason') || true
    if grep -qP '[\x{3040}-\x{30FF}]' <<<"$reason"; then
      echo "ok   reason of $target under $locale_lang: $reason"
    else
      fail "reason of $target under $locale_lang is not Japanese: $reason"
    fi
  done
done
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
  compare_report fuzz-corpus-scan --scan --files-from fuzz-list
  compare_json fuzz-corpus --files-from fuzz-list
  KELVORIN_WINE_LANG=en_US.UTF-8 compare_json fuzz-corpus-1252 --files-from fuzz-list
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
# WIC: the picture must hold the Linux picture's pixels, byte for byte. The
# compressed files are decoded by the same libsndfile, cross-built.
for layout in "tone-8-mono.wav" "tone-16-stereo.wav --blue" "tone-24-stereo.wav --blue" "tone-16-six.wav --blue" \
              "short-8-stereo.wav" "short-16-stereo.wav --blue --size 160x41" "sox-ima-adpcm.wav" \
              "sox-ms-adpcm.wav --blue" "sox-gsm.wav"; do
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

cd "$root"
[ -z "${windows_check_alone:-}" ] || finish_checks
