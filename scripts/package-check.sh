#!/usr/bin/env bash
# Checks installing: the file list of `cmake --install`, the desktop entry,
# the window opened the way a file manager opens it, and the Debian package
# (its dependencies, installing it with apt, running it, removing it).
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
./share/icons/hicolor/scalable/apps/kelvorin.svg
./share/man/man1/kelvorin-report.1
./share/man/man1/kelvorin.1
LIST
diff -u "$work/expected" "$work/files"
desktop-file-validate "$work/prefix/share/applications/kelvorin.desktop"
[ "$("$work/prefix/bin/kelvorin" --version)" = "$("$work/prefix/bin/kelvorin-report" --version | sed 's/kelvorin-report/kelvorin/')" ]

echo "== the window on a path with spaces and Japanese characters, as one argument"
mkdir -p "$work/音声 ファイル"
wave="$work/音声 ファイル/録音 テスト.wav"
cp "$build/demo.wav" "$wave"
exec_line=$(sed -n 's/^Exec=//p' packaging/kelvorin.desktop)
[ "$exec_line" = "kelvorin %f" ]
# The strip shows the trace only when the file was found and read.
bash tests/window/window-check.sh "$work/prefix/bin/kelvorin" "$wave" "$work/shot.png" \
  "$build/tests/plot/check-plot-screenshot" --blue --size 437x100

echo "== the Debian package"
(cd "$build" && rm -f kelvorin_*.deb && cpack -G DEB >/dev/null)
deb=$(ls "$build"/kelvorin_*.deb)
echo "Depends: $(dpkg-deb -f "$deb" Depends)"
DEBIAN_FRONTEND=noninteractive apt-get install -y -q "$(realpath "$deb")" >/dev/null
out=$(/usr/bin/kelvorin-report "$wave" | tail -n 1)
[ "$out" = "再生時間 － 2.00秒" ] || { echo "FAIL: installed kelvorin-report printed '$out'"; exit 1; }
DEBIAN_FRONTEND=noninteractive apt-get remove -y -q kelvorin >/dev/null
[ ! -e /usr/bin/kelvorin-report ] || { echo "FAIL: removal left /usr/bin/kelvorin-report"; exit 1; }
echo "PASS: install, desktop entry, package"
