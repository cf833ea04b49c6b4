#!/usr/bin/env bash
# Installs what building, running and testing Kelvorin needs on Debian 12.
# Does nothing when everything is already there.
#   install-deps.sh [--windows] [--bench] [--spreadsheet]
#     --windows: also the cross compiler and Wine
#     --bench: also the other header readers the benchmarks time (mediainfo)
#     --spreadsheet: also LibreOffice Calc, which the CSV check opens the
#       table with (tests/app/spreadsheet-check.sh)
set -euo pipefail

packages=(
  # build
  cmake g++ make ninja-build
  qt6-base-dev qt6-qpa-plugins libgl-dev libxcb1-dev nlohmann-json3-dev
  # kelvorin-report's --plot writes its PNG with libpng; iXML is read with expat
  libpng-dev libexpat1-dev
  # --scan: MD5 (nettle); libebur128 is the scan tests' reference meter only
  libebur128-dev nettle-dev pkg-config
  # --policy reads TOML with toml++ (header-only, so the Windows build too)
  libtomlplusplus-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  # the report's Japanese text, and Qt's own dialogs in Japanese
  fonts-ipafont-gothic qt6-translations-l10n
  # playback
  qt6-multimedia-dev libqt6multimedia6 libsndfile1-dev
  # checks of the real window and of real sound
  xvfb xauth xdotool x11-utils imagemagick openbox wmctrl xclip
  pulseaudio pulseaudio-utils sox
  # files written by other tools, for the tests (Python's wave module too)
  ffmpeg sndfile-programs python3
  # kelvorin-report's JSON Lines in the tests, and the benchmarks' timings
  jq time
  # the README's recipe for checking an archive on several machines
  parallel
  # the fuzzer and the sanitizer build
  clang libclang-rt-14-dev
  # installing and packaging; the window's icon; the desktop's view of the entry
  desktop-file-utils dpkg-dev lintian file libqt6svg6 xdg-utils libglib2.0-bin
  # man --warnings over the manual pages
  man-db
)
for option in "$@"; do
  case $option in
    --windows)
      # the cross compiler and windres, the icon drawn from the SVG, the
      # installer, Wine, and a terminal for Wine's console
      packages+=(g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 googletest librsvg2-bin icoutils nsis
                 wine wine64 locales tmux) ;;
    --bench) packages+=(mediainfo) ;;
    --spreadsheet) packages+=(libreoffice-calc-nogui) ;;
    *) echo "install-deps.sh: unknown option $option" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -q
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
