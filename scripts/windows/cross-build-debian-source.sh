#!/usr/bin/env bash
# Cross-builds a library for the Windows programs from Debian's own source
# package, with mingw-w64, and installs it (static, headers and CMake or
# pkg-config files) into the prefix the Windows toolchain searches:
#
#   cross-build-debian-source.sh SOURCE-PACKAGE [CMAKE-OPTION...]
#     e.g. cross-build-debian-source.sh libsndfile -DENABLE_EXTERNAL_LIBS=OFF
#
# The source comes through the system's apt sources: a deb-src entry is
# added beside each Debian entry that lacks one. Nothing is done when the
# package's stamp in the prefix names the version apt offers.
#   KELVORIN_WINDOWS_DEPS  the prefix (default: build-win-deps in the tree)
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: cross-build-debian-source.sh SOURCE-PACKAGE [CMAKE-OPTION...]" >&2; exit 2; }
package=$1
shift
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
root=$PWD
prefix=${KELVORIN_WINDOWS_DEPS:-$root/build-win-deps}
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

# A deb-src twin of every deb822 stanza of Debian's archive, once.
add_source_entries() {
  local list=/etc/apt/sources.list.d/kelvorin-deb-src.sources
  [ -f "$list" ] && return 0
  local entries
  entries=$(cat /etc/apt/sources.list.d/*.sources 2>/dev/null |
            awk 'BEGIN { RS = ""; ORS = "\n\n" } /Types:[^\n]*deb/ && /debian/ && !/deb-src/ {
                   sub(/Types:[^\n]*/, "Types: deb-src"); print }')
  if [ -z "$entries" ]; then
    # One-line entries (sources.list) become one-line deb-src entries.
    list=/etc/apt/sources.list.d/kelvorin-deb-src.list
    [ -f "$list" ] && return 0
    entries=$(cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
              sed -n 's/^deb \(.*debian.*\)$/deb-src \1/p')
  fi
  [ -n "$entries" ] || { echo "cross-build: no Debian apt source to derive a deb-src entry from" >&2; exit 1; }
  printf '%s\n' "$entries" | $sudo tee "$list" >/dev/null
  $sudo apt-get -o DPkg::Lock::Timeout=600 update -q
}

source_version() {
  apt-cache showsrc "$package" 2>/dev/null | sed -n 's/^Version: //p' | sort -V | tail -n 1
}

add_source_entries
version=$(source_version)
if [ -z "$version" ]; then
  $sudo apt-get -o DPkg::Lock::Timeout=600 update -q
  version=$(source_version)
fi
[ -n "$version" ] || { echo "cross-build: apt offers no source package $package" >&2; exit 1; }
stamp=$prefix/share/kelvorin-cross/$package
if [ "$(cat "$stamp" 2>/dev/null)" = "$version" ]; then
  echo "cross-build: $package $version already in $prefix"
  exit 0
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/kelvorin-cross-$package.XXXXXX")
trap 'rm -rf "$work"' EXIT
# unpack_original: some mirrors hold a package's original tarball and .dsc
# but not Debian's own part (the debian/ folder, used for packaging and not
# for building with CMake). The original, checked against the SHA-256 that
# the .dsc (signed into the archive's index) gives for it, is then built
# as it is.
unpack_original() {
  local dsc original sum
  dsc=$(find "$work" -maxdepth 1 -name '*.dsc' | head -n 1)
  original=$(find "$work" -maxdepth 1 -name '*.orig.tar.*' | head -n 1)
  [ -n "$dsc" ] && [ -n "$original" ] || return 1
  sum=$(awk -v name="$(basename "$original")" '/^Checksums-Sha256:/ { on = 1; next } /^[^ ]/ { on = 0 }
                                                 on && $3 == name { print $1 }' "$dsc")
  [ -n "$sum" ] && echo "$sum  $original" | sha256sum --check --status || return 1
  mkdir "$work/source" && tar -xf "$original" -C "$work/source" --strip-components=1
  echo "cross-build: $package: Debian's own part is missing from the mirror; building the checked original"
}
(cd "$work" && apt-get source -q --download-only "$package=$version" >/dev/null 2>&1) || true
if (cd "$work" && dpkg-source -x --no-check ./*.dsc unpacked >/dev/null 2>&1); then
  source_dir=$work/unpacked
else
  unpack_original || { echo "cross-build: could not fetch the source of $package $version" >&2; exit 1; }
  source_dir=$work/source
fi
[ -f "$source_dir/CMakeLists.txt" ] || { echo "cross-build: $package does not build with CMake" >&2; exit 1; }

cmake -S "$source_dir" -B "$work/build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw-w64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
  -DBUILD_SHARED_LIBS=OFF -DBUILD_TESTING=OFF "$@" >"$work/configure.log" ||
  { cat "$work/configure.log" >&2; exit 1; }
nice cmake --build "$work/build" -j"$(nproc)" >"$work/build.log" || { tail -n 50 "$work/build.log" >&2; exit 1; }
cmake --install "$work/build" >/dev/null
# The licence texts go with the library into the Windows packages.
mkdir -p "$prefix/share/kelvorin-cross/licences"
for text in COPYING LICENSE COPYING.LIB; do
  [ -f "$source_dir/$text" ] && cp "$source_dir/$text" "$prefix/share/kelvorin-cross/licences/$package.txt" && break
done
echo "$version" >"$stamp"
echo "cross-build: $package $version installed into $prefix"
