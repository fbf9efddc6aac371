#!/usr/bin/env bash
# update-steps' windows under Xvfb with a 1920 x 1080 screen and no window manager (the checks of
# window_checks.sh), with a throw-away home, so the run writes no settings of the user's.
# Usage: xvfb_windows_test.sh PATH/TO/update-steps SHOT_DIR
set -euo pipefail
program=$1 shots=$2
here=$(dirname "$0")
# shellcheck source=tools/lib/xvfb.sh
source "$here/../../tools/lib/xvfb.sh"
home=$(mktemp -d "${TMPDIR:-/tmp}/xvfb_windows.XXXXXX")
trap 'stop_xvfb; rm -rf "$home"' EXIT
export HOME=$home
unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_STATE_HOME XDG_DOCUMENTS_DIR QT_QPA_PLATFORM
start_xvfb "$home/.xvfb"
"$here/window_checks.sh" "$shots" "$program"
