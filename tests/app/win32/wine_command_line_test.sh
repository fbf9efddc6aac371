#!/usr/bin/env bash
# The Windows program itself on the command line under Wine (tools/test_windows.sh's prefix and
# the step service of the window tests): standard input, output and error are pipes, as when a
# script or the Task Scheduler starts it. --submit with the password on standard input records
# the count, prints the service's msg in UTF-8 and ends with 0, and remembers the account in
# user.ini; a wrong password ends with 1 and records nothing; --schedule reports what Wine's Task
# Scheduler did not keep; a bad argument ends with 2 and says why on standard error; --version
# answers; text GBK cannot hold and an overlong password are refused with 2; adds at once keep
# every account. The service is named by its IP address, as the default build names it. A service
# chosen with --service (another port, another authority) is the next start's.
# Usage: wine_command_line_test.sh UPDATE_STEPS_AIMED_EXE
set -uo pipefail
exe=$1
here=$(dirname "$0")
# shellcheck source=tests/support/win32/wine_test_env.sh
source "$here/../../support/win32/wine_test_env.sh"
: "${STEP_SERVICE_GUI_PORT:?}" "${STEP_SERVICE_GUI_DB:?}" "${STEP_SERVICE_TEST_ACCOUNT:?}"
: "${STEP_SERVICE_TEST_PASSWORD:?}" "${STEP_SERVICE_FOREIGN_PORT:?}" "${STEP_SERVICE_FOREIGN_CA:?}"
account=$STEP_SERVICE_TEST_ACCOUNT password=$STEP_SERVICE_TEST_PASSWORD
documents=$(wine_documents) || exit 1
settings=$documents/Vormeth/user.ini
rm -rf "$(dirname "$settings")"
scratch=$(mktemp -d "${TMPDIR:-/tmp}/wine_command_line.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

failures=0
check() {  # WHAT COMMAND...
  local what=$1
  shift
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failures=$((failures + 1)); fi
}
# Runs the program with ARGUMENTS and INPUT on standard input; leaves $status, $scratch/out and
# $scratch/err.
run() {  # INPUT ARGUMENT...
  local input=$1
  shift
  printf '%s\n' "$input" | STEP_SERVICE_TEST_HOST=127.0.0.1:$STEP_SERVICE_GUI_PORT \
    timeout 60 "${wine_run[@]}" "$exe" "$@" >"$scratch/out" 2>"$scratch/err"
  status=$?
}
says() { [ "$(cat "$1")" = "$2" ]; }
recorded() { "$LINUX_BUILD_DIR/bin/step-service" steps "$account" --db "${1:-$STEP_SERVICE_GUI_DB}"; }
today_steps() { recorded "$@" | sed -n "s/^$(date +%F)\t\([0-9]*\).*/\1/p"; }

run "$password" --submit --account "$account" --password-stdin --steps 23456
check "--submit ends with 0 (status $status)" test "$status" = 0
check "--submit prints the service's msg" says "$scratch/out" 数据提交成功
check "the service records 23456 for today" test "$(today_steps)" = 23456
check "user.ini remembers the account" grep -q "^帐号=$account"$'\r'"\$" \
  <(iconv -f GBK -t UTF-8 "$settings")
cp "$settings" "$scratch/accepted.ini"

foreign=https://127.0.0.1:$STEP_SERVICE_FOREIGN_PORT
run "" --service "$foreign"
check "--service refuses an authority it does not trust (status $status)" test "$status" = 1
check "the refusal shows the certificate's fingerprint" grep -q "SHA-256 指纹：" "$scratch/err"
check "nothing is stored" test ! -e "$documents/Vormeth/service.ini"
run "" --service "$foreign" --trust "$STEP_SERVICE_FOREIGN_CA"
check "--service with its authority ends with 0 (status $status)" test "$status" = 0
run "$password" --submit --account "$account" --password-stdin --steps 13579
check "the next --submit reaches the chosen service" \
  test "$(today_steps "$(dirname "$STEP_SERVICE_GUI_DB")/foreign.db")" = 13579
run "" --service default
check "--service default ends with 0 (status $status)" test "$status" = 0
check "--service default removes the choice" test ! -e "$documents/Vormeth/service.ini"

recorded >"$scratch/recorded_before"
run "wrong-$password" --submit --account "$account" --password-stdin --steps 34567
check "a wrong password ends with 1 (status $status)" test "$status" = 1
check "a wrong password prints the service's msg" says "$scratch/out" 帐号或密码错误
check "a wrong password records nothing" cmp -s <(recorded) "$scratch/recorded_before"
check "a wrong password leaves user.ini alone" cmp -s "$settings" "$scratch/accepted.ini"

# Wine's Task Scheduler keeps a registered task but neither its trigger nor its program: the
# program says so, takes the incomplete task away again and ends with 1.
run "" --schedule 07:30 --all
check "--schedule under Wine ends with 1 (status $status)" test "$status" = 1
check "--schedule says the scheduler kept neither time nor command" \
  grep -q "计划程序接受了任务，却没有保存它的时间或命令" "$scratch/err"
run "" --schedule
check "no incomplete task is left registered" says "$scratch/out" 尚未登记每日运行。

run "" --submit --steps many
check "a bad argument ends with 2 (status $status)" test "$status" = 2
check "a bad argument says why on standard error" grep -q -- "--steps 后面须是" "$scratch/err"
check "a bad argument prints nothing on standard output" test ! -s "$scratch/out"
run "" --submit --steps 98801
check "--steps above 98800 ends with 2 (status $status)" test "$status" = 2

version=$(sed -n 's/^project([a-z_]* VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")
run "" --version
check "--version prints the build's version" says "$scratch/out" "update-steps $version"

# What GBK cannot hold is refused, naming the character, before anything is stored or sent.
accounts=$documents/Vormeth/accounts.ini
run "" --accounts add 한국
check "an account name GBK cannot hold ends with 2 (status $status)" test "$status" = 2
check "the refusal names the character" grep -q "参数中的字符 U+D55C 无法使用" "$scratch/err"
recorded >"$scratch/recorded_before"
run "pä" --submit --account "$account" --password-stdin --steps 34567
check "a password GBK cannot hold ends with 2 (status $status)" test "$status" = 2
check "the refusal names the password's character" grep -q "密码中的字符 U+00E4 无法使用" "$scratch/err"
check "a password GBK cannot hold sends nothing" cmp -s <(recorded) "$scratch/recorded_before"
run "$(head -c 65537 /dev/zero | tr '\0' p)" --accounts add walker
check "a password longer than 64 KiB ends with 2 (status $status)" test "$status" = 2
check "nothing of them reached accounts.ini" test ! -e "$accounts"

# Programs adding at once each read, change and write accounts.ini: each waits for the lock.
pids=()
for i in $(seq 10); do
  printf 'pw%s\n' "$i" | timeout 120 "${wine_run[@]}" "$exe" --accounts add "parallel$i" \
    >/dev/null 2>&1 &
  pids+=($!)
done
added=0
for pid in "${pids[@]}"; do wait "$pid" && added=$((added + 1)); done
check "10 adds at once all end with 0 ($added did)" test "$added" = 10
run "" --accounts list
check "10 adds at once keep all 10 accounts" test "$(grep -c '^parallel' "$scratch/out")" = 10
[ "$failures" -eq 0 ]
