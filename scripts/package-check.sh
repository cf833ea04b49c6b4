#!/usr/bin/env bash
# Checks installing: the file list of `cmake --install`, the desktop entry
# (found and run from a fresh per-user prefix whose bin folder is not on
# PATH), the window opened the way a file manager opens it, and the Debian
# package (lintian without an error, its dependencies, installing it with
# apt, running it, removing it).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
build=${KELVORIN_BUILD_DIR:-build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "== cmake --install into a temporary prefix"
cmake --install "$build" --prefix "$work/prefix" >/dev/null
(cd "$work/prefix" && find . -type f | sort) >"$work/files"
cat >"$work/expected" <<'LIST'
./bin/kelvorin
./bin/kelvorin-report
./share/applications/kelvorin.desktop
./share/doc/kelvorin/changelog.gz
./share/doc/kelvorin/copyright
./share/icons/hicolor/scalable/apps/kelvorin.svg
./share/man/man1/kelvorin-report.1.gz
./share/man/man1/kelvorin.1.gz
LIST
diff -u "$work/expected" "$work/files"
desktop-file-validate "$work/prefix/share/applications/kelvorin.desktop"
[ "$("$work/prefix/bin/kelvorin" --version)" = "$("$work/prefix/bin/kelvorin-report" --version | sed 's/kelvorin-report/kelvorin/')" ]

mkdir -p "$work/音声 ファイル"
wave="$work/音声 ファイル/録音 テスト.wav"
cp "$build/demo.wav" "$wave"

echo "== the desktop entry of a per-user install, its bin folder not on PATH"
home=$work/home
cmake --install "$build" --prefix "$home/.local" >/dev/null
entry=$home/.local/share/applications/kelvorin.desktop
exec_line=$(sed -n 's/^Exec=//p' "$entry")
[ "$exec_line" = "$home/.local/bin/kelvorin %f" ] || { echo "FAIL: Exec=$exec_line is not the installed path"; exit 1; }
as_user() { env -i PATH=/usr/bin:/bin HOME="$home" LANG=C.UTF-8 "$@"; }
default=$(as_user xdg-mime query default audio/x-wav)
[ "$default" = kelvorin.desktop ] || { echo "FAIL: xdg-mime names '$default' for audio/x-wav"; exit 1; }
# gio loads an entry only when its TryExec is found, and then runs Exec with
# the file; with no display here the program answers with its one line.
as_user gio launch "$entry" "$wave" 2>"$work/launch.err" || { cat "$work/launch.err"; echo "FAIL: gio launch"; exit 1; }
for _ in $(seq 100); do grep -q '^kelvorin: no display' "$work/launch.err" && break; sleep 0.1; done
grep -q '^kelvorin: no display' "$work/launch.err" || { cat "$work/launch.err"; echo "FAIL: the entry did not run kelvorin"; exit 1; }

echo "== the window on a path with spaces and Japanese characters, as one argument"
# Through the program the entry names; the strip shows the trace only when
# the file was found and read.
bash tests/window/window-check.sh "${exec_line% %f}" "$wave" "$work/shot.png" \
  "$build/tests/plot/check-plot-screenshot" --blue --size 437x100

echo "== the Debian package"
(cd "$build" && rm -f kelvorin_*.deb && cpack -G DEB >/dev/null)
deb=$(ls "$build"/kelvorin_*.deb)
echo "Depends: $(dpkg-deb -f "$deb" Depends)"
# iXML documents are read with expat, which stays a shared library.
dpkg-deb -f "$deb" Depends | grep -q 'libexpat1' || { echo "FAIL: the package does not depend on libexpat1"; exit 1; }
# Debian's own checks: any error fails; warnings and notes are shown.
lintian --tag-display-limit 0 --fail-on error "$deb" 2>&1 | grep -v 'running with root privileges' || true
lintian --tag-display-limit 0 --fail-on error "$deb" >/dev/null 2>&1 || { echo "FAIL: lintian reports errors"; exit 1; }
DEBIAN_FRONTEND=noninteractive apt-get install -y -q "$(realpath "$deb")" >/dev/null
out=$(/usr/bin/kelvorin-report "$wave" | tail -n 1)
[ "$out" = "再生時間 － 2.00秒" ] || { echo "FAIL: installed kelvorin-report printed '$out'"; exit 1; }
DEBIAN_FRONTEND=noninteractive apt-get remove -y -q kelvorin >/dev/null
[ ! -e /usr/bin/kelvorin-report ] || { echo "FAIL: removal left /usr/bin/kelvorin-report"; exit 1; }
echo "PASS: install, desktop entry, package"
