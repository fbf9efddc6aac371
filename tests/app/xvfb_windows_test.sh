#!/usr/bin/env bash
# update-steps' windows under Xvfb with a 1920 x 1080 screen and no window manager (the checks of
# window_checks.sh), with a throw-away home, so the run writes no settings of the user's; under a
# Chinese locale, so the message box's button says 确定. The locale is made in LOCALE_DIR
# (tools/private_locales.sh, once): under one the machine has not generated, Qt names its windows
# in Latin-1 for X and the window search finds none.
# Usage: xvfb_windows_test.sh PATH/TO/update-steps SHOT_DIR LOCALE_DIR
set -euo pipefail
program=$1 shots=$2 locales=$3
here=$(dirname "$0")
# shellcheck source=tools/lib/xvfb.sh
source "$here/../../tools/lib/xvfb.sh"
home=$(mktemp -d "${TMPDIR:-/tmp}/xvfb_windows.XXXXXX")
trap 'stop_xvfb; rm -rf "$home"' EXIT
export HOME=$home
unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_STATE_HOME XDG_DOCUMENTS_DIR QT_QPA_PLATFORM
start_xvfb "$home/.xvfb"
"$here/../../tools/private_locales.sh" "$locales" zh_CN.UTF-8
"$here/window_checks.sh" "$shots" env LOCPATH="$locales" LC_ALL=zh_CN.UTF-8 "$program"
