#!/usr/bin/env bash
# kelvorin-report on real descriptors: exit 3 with the system's reason when
# standard output is a full disk or closed, or when the picture cannot be
# written; --plot - refused on a terminal; the size and date of a file we
# may not read; the SIGPIPE exit when a reader goes away; a list from
# find -print0 through a real file; no temporary file left by a signal that
# ends a repair.
#   report-output-check.sh KELVORIN_REPORT MAKE_DEMO_WAVE
set -uo pipefail
report=$1
make_wave=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/kelvorin-report-check.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL $*" >&2; failures=$((failures + 1)); }
# expect NAME STATUS ERROR_TEXT: checks the last run's status and standard error.
expect() {
  local name=$1 want_status=$2 want_err=$3
  [ "$status" -eq "$want_status" ] || fail "$name: exit status $status, expected $want_status"
  grep -qxF -- "$want_err" "$work/err" || { fail "$name: standard error lacks '$want_err':"; cat "$work/err" >&2; }
}

"$make_wave" "$work/a.wav" 16 2 0.1 440 >/dev/null
"$make_wave" "$work/b.wav" 8 1 0.1 440 >/dev/null

status=0; "$report" "$work/a.wav" >/dev/full 2>"$work/err" || status=$?
expect "one file into /dev/full" 3 "kelvorin-report: write error: ディスクに空き領域がありません。"
status=0; "$report" --json "$work/a.wav" "$work/b.wav" >/dev/full 2>"$work/err" || status=$?
expect "--json into /dev/full" 3 "kelvorin-report: write error: ディスクに空き領域がありません。"
status=0; "$report" "$work/a.wav" >&- 2>"$work/err" || status=$?
expect "closed standard output" 3 "kelvorin-report: write error: ファイル記述子が無効です(閉じられています)。"
status=0; "$report" --version >&- 2>"$work/err" || status=$?
expect "--version to a closed standard output" 3 "kelvorin-report: write error: ファイル記述子が無効です(閉じられています)。"
status=0; "$report" --plot "$work/none/strip.png" "$work/a.wav" >/dev/null 2>"$work/err" || status=$?
no_picture=
if grep -q "could not be drawn" "$work/err"; then
  echo "skip --plot checks: built without a picture backend"
  no_picture=yes
else
  expect "picture into a missing folder" 3 "kelvorin-report: write error: $work/none/strip.png: ファイルまたはフォルダーが見つかりません。"
  status=0; "$report" --plot - "$work/a.wav" >/dev/full 2>"$work/err" || status=$?
  expect "picture into /dev/full" 3 "kelvorin-report: write error: ディスクに空き領域がありません。"
  "$report" --plot - "$work/a.wav" >"$work/strip" 2>/dev/null
  [ "$(head -c 8 "$work/strip" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] ||
    fail "--plot - writes no PNG on standard output"
fi

# --plot - on a terminal would print the picture's bytes there: a wrong call.
# script(1) gives the program a terminal of its own.
if [ -z "$no_picture" ] && command -v script >/dev/null; then
  status=0
  script -qec "$(printf '%q ' "$report" --plot - "$work/a.wav")" /dev/null >"$work/tty" 2>&1 </dev/null || status=$?
  [ "$status" -eq 2 ] || fail "--plot - on a terminal: exit status $status, expected 2"
  grep -q "not for a terminal" "$work/tty" || fail "--plot - on a terminal: no reason given: $(head -c 300 "$work/tty")"
  ! LC_ALL=C grep -qa $'\x89PNG' "$work/tty" || fail "--plot - on a terminal printed the picture"
fi

# A file we may not read: JSON still gives the size and date stat tells.
# Permissions do not bind root.
cp "$work/a.wav" "$work/locked.wav"
chmod 000 "$work/locked.wav"
if [ "$(id -u)" -eq 0 ]; then
  echo "skip unreadable file's size and date: running as root, who reads every file"
else
  got=$("$report" --json "$work/locked.wav" 2>/dev/null | jq -r '[.rejected, .size, (.modified != null)] | @tsv')
  [ "$got" = "unreadable	$(stat -c %s "$work/a.wav")	true" ] || fail "unreadable file: JSON gives '$got'"
fi
rm -f "$work/locked.wav"

# Enough output to fill the pipe after head has gone: SIGPIPE ends the
# program (128 + 13), as it always has.
for i in $(seq 1 3000); do printf '%s\0' "$work/missing-$i.wav"; done >"$work/many.list"
"$report" --files-from "$work/many.list" -0 2>/dev/null | head -n 1 >/dev/null
status=${PIPESTATUS[0]}
[ "$status" -eq 141 ] || fail "a reader that goes away: exit status $status, expected 141 (SIGPIPE)"

# find -print0 through a list file, in the order given, on several workers.
mkdir "$work/dir"
for name in c a b; do cp "$work/a.wav" "$work/dir/$name.wav"; done
(cd "$work/dir" && find . -name '*.wav' -print0 | sort -z) >"$work/found.list"
got=$(cd "$work/dir" && "$report" --files-from "$work/found.list" -0 --jobs 3 --json | jq -r '.path + " " + (.ok|tostring)')
[ "$got" = $'./a.wav true\n./b.wav true\n./c.wav true' ] || fail "find -print0 list: got '$got'"

# A list without a single line end: refused with a reason, read in bounded
# memory to its end, exit status 2.
if [ -x /usr/bin/time ]; then
  status=0
  head -c 300000000 /dev/zero | /usr/bin/time -f %M -o "$work/rss" "$report" --files-from - 2>"$work/err" || status=$?
  expect "a list of NUL bytes" 2 "kelvorin-report: -: line 1 holds a NUL byte; use -0 for a list from find -print0"
  [ "$(tail -n 1 "$work/rss")" -lt 200000 ] || fail "a list of NUL bytes took $(tail -n 1 "$work/rss") KiB"
else
  echo "skip a list without line ends: no /usr/bin/time"
fi

# A repaired copy that cannot be written where asked: exit 3, the reason on
# standard error, the original untouched and nothing half-written left.
head -c 5000 "$work/a.wav" >"$work/cut.wav"
touch -d '2001-02-03 04:05:06' "$work/cut.wav"
cp -p "$work/cut.wav" "$work/cut.orig"
repair_refused() {  # NAME OUT REASON
  status=0; "$report" --repair "$2" "$work/cut.wav" >/dev/null 2>"$work/err" || status=$?
  expect "$1" 3 "kelvorin-report: write error: $2: $3"
}
# The picture is a new file by the same rules: never through a link onto
# the recording, never over a file that is there.
plot_refused() {  # NAME OUT REASON
  status=0; "$report" --plot "$2" "$work/cut.wav" >/dev/null 2>"$work/err" || status=$?
  expect "$1" 3 "kelvorin-report: write error: $2: $3"
}
ln "$work/cut.wav" "$work/hard.wav"
ln -s cut.wav "$work/soft.wav"
ln "$work/cut.wav" "$work/hard.png"
ln -s cut.wav "$work/soft.png"
cp "$work/cut.wav" "$work/cut-too.png"
echo old >"$work/old.png"
repair_refused "--repair onto /dev/full" /dev/full "同じ名前のファイルがすでにあります。"
repair_refused "--repair onto a hard link of the input" "$work/hard.wav" "元のファイルそのものです。"
repair_refused "--repair onto a symbolic link to the input" "$work/soft.wav" "元のファイルそのものです。"
if [ -z "$no_picture" ]; then
  plot_refused "--plot onto a hard link of the input" "$work/hard.png" "元のファイルそのものです。"
  plot_refused "--plot onto a symbolic link to the input" "$work/soft.png" "元のファイルそのものです。"
  status=0; "$report" --plot "$work/cut-too.png" "$work/cut-too.png" >/dev/null 2>"$work/err" || status=$?
  expect "--plot onto the input itself" 3 "kelvorin-report: write error: $work/cut-too.png: 元のファイルそのものです。"
  cmp -s "$work/cut-too.png" "$work/cut.wav" || fail "--plot changed the input it was drawn from"
  plot_refused "--plot onto a file that exists" "$work/old.png" "同じ名前のファイルがすでにあります。"
  [ "$(cat "$work/old.png")" = old ] || fail "--plot changed a file that was there"
fi
# A target of the longest name the folder takes: the hidden temporary name
# is cut to fit.
longest_name=$(printf 'x%.0s' $(seq 1 251)).wav
status=0; "$report" --repair "$work/$longest_name" "$work/cut.wav" >/dev/null 2>"$work/err" || status=$?
[ "$status" -eq 0 ] || fail "--repair to a name of 255 bytes: exit status $status: $(cat "$work/err")"
[ -f "$work/$longest_name" ] || fail "--repair to a name of 255 bytes: no copy"
[ -z "$(find "$work" -maxdepth 1 -name '.*.part')" ] || fail "--repair to a name of 255 bytes left a temporary file"
rm -f "$work/$longest_name"
repair_refused "--repair into a missing folder" "$work/none/fixed.wav" "ファイルまたはフォルダーが見つかりません。"
# --repair-dir makes its folder as mkdir would: one level, not its parents.
status=0; "$report" --repair-dir "$work/made" "$work/cut.wav" "$work/a.wav" >/dev/null 2>"$work/err" || status=$?
[ "$status" -eq 0 ] || fail "--repair-dir into a new folder: exit status $status: $(cat "$work/err")"
[ "$(ls -A "$work/made" 2>/dev/null)" = cut.wav ] || fail "--repair-dir into a new folder: $(ls -A "$work/made" 2>&1)"
status=0; "$report" --repair-dir "$work/none/deeper" "$work/cut.wav" >/dev/null 2>"$work/err" || status=$?
expect "--repair-dir two levels down" 3 "kelvorin-report: write error: $work/none/deeper/cut.wav: ファイルまたはフォルダーが見つかりません。"
if [ "$(id -u)" -ne 0 ]; then
  mkdir "$work/locked" && chmod a-w "$work/locked"
  repair_refused "--repair into a read-only folder" "$work/locked/fixed.wav" "アクセスが拒否されました。"
  [ -z "$(ls -A "$work/locked")" ] || fail "read-only folder: something was left in it"
  chmod u+w "$work/locked"
else
  echo "skip read-only folder: root writes anywhere"
fi
# A full disk: a small tmpfs, where the system allows mounting one.
mkdir "$work/small"
if mount -t tmpfs -o size=16k tmpfs "$work/small" 2>/dev/null; then
  "$make_wave" "$work/long.wav" 16 2 1 440 >/dev/null
  head -c 100001 "$work/long.wav" >"$work/long-cut.wav"
  status=0; "$report" --repair "$work/small/fixed.wav" "$work/long-cut.wav" >/dev/null 2>"$work/err" || status=$?
  expect "--repair onto a full disk" 3 "kelvorin-report: write error: $work/small/fixed.wav: ディスクに空き領域がありません。"
  [ -z "$(ls -A "$work/small")" ] || fail "full disk: a partial file was left: $(ls -A "$work/small")"
  # The picture onto a disk that fills up: the temporary goes, nothing is
  # left under the picture's name.
  if [ -z "$no_picture" ]; then
    head -c 1000000 /dev/zero >"$work/small/filler" 2>/dev/null
    status=0; "$report" --plot "$work/small/strip.png" "$work/a.wav" >/dev/null 2>"$work/err" || status=$?
    expect "--plot onto a full disk" 3 "kelvorin-report: write error: $work/small/strip.png: ディスクに空き領域がありません。"
    [ "$(ls -A "$work/small")" = filler ] || fail "--plot onto a full disk left: $(ls -A "$work/small")"
  fi
  # Reports held in a temporary folder ($TMPDIR) that is full: a write error
  # with the reason, and the report that could not be held left out whole,
  # never cut into a line that is not JSON. 16,384 empty chunks make its
  # lists too long to keep in memory.
  printf 'junk\0\0\0\0' >"$work/chunks"
  for _ in $(seq 1 14); do cat "$work/chunks" "$work/chunks" >"$work/chunks2"; mv "$work/chunks2" "$work/chunks"; done
  { printf 'RIFF\x1c\x00\x02\x00WAVEfmt \x10\x00\x00\x00\x01\x00\x02\x00\x44\xac\x00\x00\x10\xb1\x02\x00\x04\x00\x10\x00'
    cat "$work/chunks"; } >"$work/many.wav"
  head -c 1000000 /dev/zero >"$work/small/filler" 2>/dev/null
  for jobs in 1 2; do
    status=0
    TMPDIR=$work/small "$report" --json -j $jobs "$work/a.wav" "$work/many.wav" "$work/b.wav" >"$work/out" 2>"$work/err" ||
      status=$?
    expect "held reports in a full \$TMPDIR, -j $jobs" 3 "kelvorin-report: write error: $work/small: ディスクに空き領域がありません。"
    [ "$(jq -r .path "$work/out" | tr '\n' ' ')" = "$work/a.wav $work/b.wav " ] ||
      fail "held reports in a full \$TMPDIR, -j $jobs: got $(head -c 300 "$work/out")"
  done
  umount "$work/small"
else
  echo "skip full disk: no tmpfs can be mounted here"
fi
# A signal that ends the program while a copy is written: the hidden
# temporary file goes, and the exit status is still the signal's. A file
# size limit raises SIGXFSZ at a known point of the copy.
mkdir "$work/sig"
"$make_wave" "$work/thirty.wav" 16 2 30 440 >/dev/null
head -c 4000001 "$work/thirty.wav" >"$work/thirty-cut.wav"
status=0
{ (ulimit -f 1000; exec "$report" --repair "$work/sig/fixed.wav" "$work/thirty-cut.wav") >/dev/null 2>&1; } 2>/dev/null ||
  status=$?
[ "$status" -eq 153 ] || fail "SIGXFSZ mid-repair: exit status $status, expected 153"
[ -z "$(ls -A "$work/sig")" ] || fail "SIGXFSZ mid-repair left: $(ls -A "$work/sig")"
# SIGTERM: 200 MB cut short, so that the copy takes a while; the program is
# stopped once its temporary file is seen, so the signal lands mid-copy.
printf 'RIFF\x24\x00\x00\x10WAVEfmt \x10\x00\x00\x00\x01\x00\x02\x00\x44\xac\x00\x00\x10\xb1\x02\x00\x04\x00\x10\x00data\x00\x00\x00\x10' \
  >"$work/huge-cut.wav"
head -c 200000000 /dev/zero >>"$work/huge-cut.wav"
"$report" --repair "$work/sig/fixed.wav" "$work/huge-cut.wav" >/dev/null 2>&1 &
pid=$!
caught=
while kill -0 "$pid" 2>/dev/null; do
  if [ -n "$(find "$work/sig" -name '.*.part')" ]; then
    kill -STOP "$pid"
    [ -n "$(find "$work/sig" -name '.*.part')" ] && caught=yes
    kill -TERM "$pid"; kill -CONT "$pid"
    break
  fi
  sleep 0.01
done
status=0; wait "$pid" || status=$?
if [ -n "$caught" ]; then
  [ "$status" -eq 143 ] || fail "SIGTERM mid-repair: exit status $status, expected 143"
  [ -z "$(ls -A "$work/sig")" ] || fail "SIGTERM mid-repair left: $(ls -A "$work/sig")"
else
  echo "skip SIGTERM mid-repair: the copy was done before it could be stopped"
fi
rm -rf "$work/sig" "$work/huge-cut.wav"

cmp -s "$work/cut.wav" "$work/cut.orig" || fail "--repair changed the original"
[ "$(stat -c %Y "$work/cut.wav")" = "$(stat -c %Y "$work/cut.orig")" ] || fail "--repair touched the original's date"

if [ "$failures" -eq 0 ]; then echo PASS; else echo "FAIL ($failures)"; exit 1; fi
