# What the tests of the program under Wine share (sourced, not run): they need the X display,
# the Wine prefix and the Linux build that tools/test_windows.sh provides, and are skipped
# (status 77) without them.
# shellcheck shell=bash
if [ -z "${DISPLAY:-}" ] || [ -z "${WINEPREFIX:-}" ] || [ ! -d "${LINUX_BUILD_DIR:-}/bin" ]; then
  echo "Skipped: tools/test_windows.sh provides the display, the Wine prefix and LINUX_BUILD_DIR."
  exit 77
fi
source_dir=$(realpath "$(dirname "${BASH_SOURCE[0]}")/../../..")
# shellcheck disable=SC2034  # for the scripts that source this
wine_run=$source_dir/tools/wine_run.sh

# The documents folder of the prefix's user, where the program keeps Vormeth\user.ini.
wine_documents() {
  local folder
  for folder in "$WINEPREFIX"/drive_c/users/*/Documents; do
    case "$folder" in */users/Public/*) ;; *) echo "$folder" && return ;; esac
  done
  echo "The prefix $WINEPREFIX has no user's Documents folder." >&2
  return 1
}
