#!/usr/bin/env bash
# The program's two windows on the current X display (1920 x 1080, no window manager), driven as
# a user would, for the Linux and the Windows program alike: MainWindow shows at 804,384 in
# 312 x 312; the help button opens HelpWindow at 1121,384 in 315 x 300 and closes it again; Esc
# closes only the window that has the focus; the program runs while one window is left and ends
# with the last; an upper bound above 98800 typed into the range shows the box 温馨提示!, which
# Enter closes. Saves main_window.png, message_box.png and help_window.png (the windows'
# rectangles on the screen) in SHOT_DIR, and the whole screen as failure.png when a check fails.
# Usage: window_checks.sh SHOT_DIR PROGRAM [ARGUMENT...]
# The caller gives the program a throw-away home (or Wine prefix).
set -uo pipefail
# shellcheck source=tools/lib/window_driving.sh
source "$(dirname "$0")/../../tools/lib/window_driving.sh"

shots=$1
shift
mkdir -p "$shots"
rm -f "$shots/failure.png"

"$@" &
pid=$!
fail() {
  echo "FAILED: $*" >&2
  import -window root "$shots/failure.png" 2>/dev/null && echo "The screen: $shots/failure.png" >&2
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  exit 1
}
expect_place() {  # WINDOW NAME X,Y WxH
  local place
  place=$(window_place "$1")
  [ "$place" = "$3" ] || fail "$2 is at $place, not at $3."
  echo "ok: $2 at $3"
}
# Clicks the help button and waits for HelpWindow; sets help.
open_help() {
  click_help "$main" || fail "Could not click the help button."
  help=$(wait_for_window "$pid" '使用说明')
  [ -n "$help" ] || fail "The help button opened no window named 使用说明."
}

# A cold Wine prefix takes a while to show its first window.
main=$(wait_for_window "$pid" '更新运动步数' 60)
[ -n "$main" ] || fail "No window named 更新运动步数 within 60 s."
expect_place "$main" MainWindow "804,384 312x312"
sleep 0.5  # the first paint
save_window_image "$main" "$shots/main_window.png"

# The box comes from the program alone (no service involved), with the same text on both systems.
fill_box "$main" "${range_high_box[@]}" 99999 || fail "Could not type into the range box."
box=$(wait_for_window "$pid" '温馨提示!')
[ -n "$box" ] || fail "An upper bound of 99999 showed no box named 温馨提示!."
sleep 0.5
save_window_image "$box" "$shots/message_box.png"
{ timeout 5 xdotool windowfocus --sync "$box" && xdotool key Return; } ||
  fail "Could not press Enter in the box."
wait_window_gone "$box" || fail "Enter left the box open."
echo "ok: an upper bound above 98800 shows the box 温馨提示!, which Enter closes"

open_help
expect_place "$help" HelpWindow "1121,384 315x300"
sleep 0.5
save_window_image "$help" "$shots/help_window.png"
if ! { click_help "$main" && wait_window_gone "$help"; }; then
  fail "A second click on help left HelpWindow open."
fi
echo "ok: the help button closes HelpWindow again"
open_help
expect_place "$help" "HelpWindow opened again" "1121,384 315x300"

press_key_in "$help" "${help_text[@]}" Escape || fail "Could not press Esc in HelpWindow."
wait_window_gone "$help" || fail "Esc in HelpWindow left it open."
sleep 0.5  # time to close the other one too, were it wrongly so
window_shown "$main" || fail "Esc in HelpWindow closed MainWindow as well."
echo "ok: Esc in HelpWindow closes HelpWindow only"

open_help
# Esc in the account box, a control of MainWindow, closes MainWindow.
press_key_in "$main" $((account_box[0] + 20)) $((account_box[1] + 12)) Escape ||
  fail "Could not press Esc in MainWindow."
wait_window_gone "$main" || fail "Esc in MainWindow left it open."
sleep 0.5
window_shown "$help" || fail "Esc in MainWindow closed HelpWindow as well."
kill -0 "$pid" 2>/dev/null || fail "The program ended while HelpWindow was still open."
echo "ok: Esc in MainWindow closes MainWindow only; the program runs on with HelpWindow"

press_key_in "$help" "${help_text[@]}" Escape || fail "Could not press Esc in HelpWindow."
wait_process_end "$pid" 10 || fail "The program runs on after its last window was closed."
wait "$pid"
status=$?
[ "$status" -eq 0 ] || fail "The program ended with status $status."
echo "ok: the program ends with its last window"
