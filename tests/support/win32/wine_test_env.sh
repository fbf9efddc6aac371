# What the scripted tests under Wine share (sourced, not run): the session of the fixture
# wine_session in WINE_DIR (its prefix, display, step services and the Linux build), and the way
# to run a Windows program in it. Skipped (status 77) without a session.
# shellcheck shell=bash
if [ ! -f "${WINE_DIR:-}/session/env" ]; then
  echo "Skipped: no Wine session in '${WINE_DIR:-}' (CTest starts one: ctest --test-dir build-win64)."
  exit 77
fi
# shellcheck disable=SC1091  # written by wine_session.sh
source "$WINE_DIR/session/env"
source_dir=$(realpath "$(dirname "${BASH_SOURCE[0]}")/../../..")
# shellcheck disable=SC2034  # for the scripts that source this
wine_run=("$source_dir/tools/wine_run.sh" "$WINE_DIR")

# The documents folder of the prefix's user, where the program keeps Vormeth\user.ini.
wine_documents() {
  local folder
  for folder in "$WINEPREFIX"/drive_c/users/*/Documents; do
    case "$folder" in */users/Public/*) ;; *) echo "$folder" && return ;; esac
  done
  echo "The prefix $WINEPREFIX has no user's Documents folder." >&2
  return 1
}
