#!/usr/bin/env bash
# One submission end to end in the Windows program under Wine (tools/test_windows.sh's display,
# prefix and step service for this test): account, password and 12345 typed into MainWindow,
# 更新步数 pressed. A wrong password first: the box 温馨提示! shows the service's message, no steps
# are recorded and user.ini keeps what the first start wrote. Then the right one: the service
# records 12345 for today, the box shows 数据提交成功, and user.ini (GBK, CR LF) holds the range
# keys of the first start, the account and the stored form of the password. Between them an
# account typed with a character GBK lacks (u_pä): a box names it, and nothing is sent or stored.
# Then a service of another port and authority chosen with --service: the window of the next
# start submits the remembered account there, and nothing reaches the first one.
# Screens with the boxes: SHOT_DIR/wine/submission_{refused,lacking,accepted,chosen_service}.png.
# Usage: wine_submission_test.sh UPDATE_STEPS_AIMED_EXE WINDOW_TEXTS_EXE TYPE_INTO_EXE SHOT_DIR
set -uo pipefail
exe=$1 window_texts=$2 type_into=$3 shots=$4/wine
here=$(dirname "$0")
# shellcheck source=tests/support/win32/wine_test_env.sh
source "$here/../../support/win32/wine_test_env.sh"
# shellcheck source=tools/lib/window_driving.sh
source "$source_dir/tools/lib/window_driving.sh"
: "${STEP_SERVICE_GUI_PORT:?}" "${STEP_SERVICE_GUI_DB:?}" "${STEP_SERVICE_TEST_ACCOUNT:?}"
: "${STEP_SERVICE_TEST_PASSWORD:?}" "${STEP_SERVICE_FOREIGN_PORT:?}" "${STEP_SERVICE_FOREIGN_CA:?}"
account=$STEP_SERVICE_TEST_ACCOUNT password=$STEP_SERVICE_TEST_PASSWORD
mkdir -p "$shots"
documents=$(wine_documents) || exit 1
settings=$documents/Vormeth/user.ini
rm -rf "$(dirname "$settings")"
scratch=$(mktemp -d "${TMPDIR:-/tmp}/wine_submission.XXXXXX")

# The service by its IP address, as the default build names it.
export STEP_SERVICE_TEST_HOST=127.0.0.1:$STEP_SERVICE_GUI_PORT
"${wine_run[@]}" "$exe" &
pid=$!
trap 'kill "$pid" 2>/dev/null; rm -rf "$scratch"' EXIT
fail() {
  echo "FAILED: $*"
  import -window root "$shots/failure.png" 2>/dev/null && echo "The screen: $shots/failure.png"
  exit 1
}
failures=0
check() {  # WHAT COMMAND...
  local what=$1
  shift
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failures=$((failures + 1)); fi
}
# What the service (of DB, by default the first one) has recorded for the account: a line of day,
# steps and time of the update for each day.
recorded() {
  "$LINUX_BUILD_DIR/bin/step-service" steps "$account" --db "${1:-$STEP_SERVICE_GUI_DB}"
}
today_steps() { recorded | sed -n "s/^$(date +%F)\t\([0-9]*\).*/\1/p"; }
# Submits ACCOUNT (with TYPED after it, characters the display's keyboard has no key for) and
# PASSWORD; saves the screen with the box as SHOT; leaves the box's texts in $scratch/box.txt and
# closes the box.
submit() {  # ACCOUNT TYPED PASSWORD SHOT
  fill_main_window "$main" "$1" "$3" 12345 || fail "Could not type into MainWindow."
  if [ -n "$2" ]; then
    "${wine_run[@]}" "$type_into" '更新运动步数' $((account_box[0] + 20)) $((account_box[1] + 12)) "$2" ||
      fail "Could not type $2 into the account box."
  fi
  submit_as_shown "$4"
}
# Presses 更新步数 with what MainWindow's boxes hold; then as submit.
submit_as_shown() {  # SHOT
  click_submit "$main" || fail "Could not click 更新步数."
  local box
  box=$(wait_for_window "$pid" '温馨提示!' 30)
  [ -n "$box" ] || fail "No box 温馨提示! within 30 s of the click on 更新步数."
  sleep 0.3  # the box's first paint
  import -window root "$shots/$1"
  "${wine_run[@]}" "$window_texts" '温馨提示!' >"$scratch/box.txt" || fail "Could not read the box."
  timeout 5 xdotool windowfocus --sync "$box" && xdotool key Return
  wait_window_gone "$box" || fail "Enter left the box open."
}
differs() { ! cmp -s "$1" "$2"; }
# The box shows TEXT as its own line.
box_says() { grep -qxF "$1" "$scratch/box.txt"; }

main=$(wait_for_window "$pid" '更新运动步数' 60)
[ -n "$main" ] || fail "No window named 更新运动步数 within 60 s."
[ -f "$settings" ] || fail "The first start wrote no $settings."
cp "$settings" "$scratch/first_start.ini"
recorded >"$scratch/recorded_before"

submit "$account" "" "wrong-$password" submission_refused.png
# The service's message for an unknown account or a wrong password.
check "a wrong password shows the service's message" box_says "帐号或密码错误"
check "a wrong password records no steps" cmp -s <(recorded) "$scratch/recorded_before"
check "a wrong password leaves user.ini as the first start wrote it" \
  cmp -s "$settings" "$scratch/first_start.ini"

# A character GBK lacks typed into the account box would be sent as '?': a box names it instead.
submit "u_p" "ä" "$password" submission_lacking.png
check "an account GBK cannot hold is refused with a box naming the character" \
  box_says "帐号中的字符 U+00E4 无法使用：只能使用 GBK 字符集中的字符。"
check "an account GBK cannot hold records no steps" cmp -s <(recorded) "$scratch/recorded_before"
check "an account GBK cannot hold leaves user.ini alone" \
  cmp -s "$settings" "$scratch/first_start.ini"

submit "$account" "" "$password" submission_accepted.png
check "the box shows 数据提交成功" box_says "数据提交成功"
check "the service records 12345 for today" test "$(today_steps)" = 12345
check "the record is new" differs <(recorded) "$scratch/recorded_before"
# The stored password: each byte xor E1 in upper-case hex, then a tag from the key's MD5 digest.
stored=""
for ((i = 0; i < ${#password}; i++)); do
  printf -v stored '%s%02X' "$stored" $(($(printf '%d' "'${password:i:1}") ^ 0xE1))
done
stored+=$(printf '%s' 83vakum | md5sum | cut -c3-11 | tr a-f A-F)
printf '[用户信息]\r\n随机小=0\r\n随机大=98800\r\n帐号=%s\r\n密码=%s\r\n' "$account" "$stored" |
  iconv -f UTF-8 -t GBK >"$scratch/expected.ini"
check "user.ini holds the range, the account and the stored password (GBK, CR LF)" \
  cmp "$settings" "$scratch/expected.ini"

# Closes MainWindow with Esc and waits for the program to end.
close_main_window() {
  press_key_in "$main" $((account_box[0] + 20)) $((account_box[1] + 12)) Escape
  wait_process_end "$pid" 10 || fail "The program runs on after Esc closed MainWindow."
}
close_main_window

# The chosen service wins over the one the program is aimed at.
foreign_db=$(dirname "$STEP_SERVICE_GUI_DB")/foreign.db
"${wine_run[@]}" "$exe" --service "https://127.0.0.1:$STEP_SERVICE_FOREIGN_PORT" \
  --trust "$STEP_SERVICE_FOREIGN_CA" >/dev/null 2>&1 || fail "--service with its authority failed."
recorded >"$scratch/recorded_before"
recorded "$foreign_db" >"$scratch/foreign_before"
"${wine_run[@]}" "$exe" &
pid=$!
main=$(wait_for_window "$pid" '更新运动步数' 60)
[ -n "$main" ] || fail "No window named 更新运动步数 within 60 s of the second start."
# The account and password remembered by the accepted submission and a drawn count.
submit_as_shown submission_chosen_service.png
check "the chosen service's box shows 数据提交成功" box_says "数据提交成功"
check "the chosen service records the count" \
  differs <(recorded "$foreign_db") "$scratch/foreign_before"
check "nothing reaches the service the program is aimed at" \
  cmp -s <(recorded) "$scratch/recorded_before"
close_main_window
[ "$failures" -eq 0 ]
