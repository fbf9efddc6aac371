#!/usr/bin/env bash
# Runs a Windows program of build-win64 under Wine (64-bit loader): CTest's emulator for the
# Windows tests and their discovery. With a session started in WINE_DIR (the fixture
# wine_session, tests/support/win32/wine_session.sh) the program runs in it: its prefix, home,
# display, locale and step services; WINE_LOCALE, when set, takes the locale's place. Without
# one (test discovery runs before the fixture) it runs in the prefix template.
# Usage: tools/wine_run.sh WINE_DIR PROGRAM [ARGUMENT...]
set -euo pipefail
wine_dir=$1
shift
if [ -f "$wine_dir/session/env" ]; then
  # shellcheck disable=SC1091  # written by wine_session.sh
  source "$wine_dir/session/env"
  if [ -n "${WINE_LOCALE:-}" ]; then export LC_ALL=$WINE_LOCALE 2>/dev/null; fi
else
  export WINEPREFIX=$wine_dir/template HOME=$wine_dir/home WINEDEBUG=-all WINEARCH=win64
fi
exec /usr/lib/wine/wine64 "$@"
