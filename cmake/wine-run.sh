#!/bin/sh
# wine-run.sh PROGRAM.exe [ARGS...]: runs a 64-bit Windows program under Wine
# as the tests expect it: quiet, and on a Japanese system (ANSI code page 932)
# unless the caller chose a locale. WINEPREFIX is the caller's, or Wine's own.
: "${WINEDEBUG:=-all}"
: "${KELVORIN_WINE_LANG:=ja_JP.UTF-8}"
export WINEDEBUG LANG="$KELVORIN_WINE_LANG" LC_ALL="$KELVORIN_WINE_LANG"
for wine in /usr/lib/wine/wine64 "$(command -v wine64 2>/dev/null)" "$(command -v wine 2>/dev/null)"; do
  [ -n "$wine" ] && [ -x "$wine" ] && exec "$wine" "$@"
done
echo "wine-run.sh: Wine is not installed (apt-get install wine wine64)" >&2
exit 127
